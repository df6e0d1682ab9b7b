use crate::entry::*;
use crate::fault_guard::*;
use crate::line_text::*;
use crate::search::*;
use crate::slices::*;
use crate::windows::*;
use std::ffi::{CStr, OsStr};
use std::fs::File;
use std::os::raw::c_char;
use std::os::unix::ffi::OsStrExt;
use std::os::unix::io::AsRawFd;
use std::path::Path;
use std::sync::atomic::{AtomicBool, Ordering};
use std::sync::Mutex;
use grep_matcher::{LineTerminator, Matcher};
use std::ffi::CString;
use std::io::Write;
use std::sync::atomic::AtomicUsize;

/// A file of its own in the temporary folder, removed when dropped.
struct TempFile(std::path::PathBuf);

impl TempFile {
    fn new(bytes: &[u8]) -> TempFile {
        static COUNT: AtomicUsize = AtomicUsize::new(0);
        let name = format!("linesearch-{}-{}.log", std::process::id(), COUNT.fetch_add(1, Ordering::Relaxed));
        let path = std::env::temp_dir().join(name);
        std::fs::File::create(&path).unwrap().write_all(bytes).unwrap();
        TempFile(path)
    }
    fn path(&self) -> &Path {
        &self.0
    }
}

extern "C" {
    fn getuid() -> u32;
    fn setgid(gid: u32) -> i32;
    fn setuid(uid: u32) -> i32;
    fn setrlimit(resource: i32, limit: *const [u64; 2]) -> i32;
}

/// Runs the test again in a child process marked by the environment variable, with limits that
/// `limit` sets before the child starts (true when it could), and asserts that the child passes.
fn rerun_in_a_child(test: &str, marker: &str, limit: fn() -> bool) {
    use std::os::unix::process::CommandExt;
    let mut child = std::process::Command::new(std::env::current_exe().unwrap());
    child
        .args(["--exact", &format!("tests::{}", test)])
        .args(["--test-threads=1", "--quiet"])
        .env(marker, "1");
    unsafe {
        child.pre_exec(move || if limit() { Ok(()) } else { Err(std::io::Error::last_os_error()) });
    }
    let output = child.output().unwrap();
    assert!(output.status.success(), "{}{}", String::from_utf8_lossy(&output.stdout), String::from_utf8_lossy(&output.stderr));
}

impl Drop for TempFile {
    fn drop(&mut self) {
        let _ = std::fs::remove_file(&self.0);
    }
}

/// The lines a plain reading of the bytes gives: each line's start, text length and number. A
/// line's text ends before its LF and a CR right before it, or before a CR that ends the file.
fn oracle(bytes: &[u8], keep: impl Fn(&[u8]) -> bool) -> (Vec<u64>, Vec<u64>) {
    let mut hits = Vec::new();
    let mut numbers = Vec::new();
    let mut start = 0usize;
    let mut number = 1u64;
    while start < bytes.len() {
        let end = bytes[start..].iter().position(|&b| b == b'\n').map_or(bytes.len(), |i| start + i + 1);
        let mut text = bytes[start..end].strip_suffix(b"\n").unwrap_or(&bytes[start..end]);
        text = text.strip_suffix(b"\r").unwrap_or(text);
        if keep(text) {
            hits.push(start as u64);
            hits.push(text.len() as u64);
            numbers.push(number);
        }
        start = end;
        number += 1;
    }
    (hits, numbers)
}

fn never() -> AtomicBool {
    AtomicBool::new(false)
}

#[test]
fn hits_are_offsets_and_text_lengths_under_one_line_end_rule() {
    let bytes = b"first ERROR\r\nok\nnul\0 ERROR x\n\xff ERROR\n\nlast ERROR\r";
    let file = TempFile::new(bytes);
    for pcre2 in [false, true] {
        let (found, outcome) = find_lines("ERROR$", file.path(), pcre2, true, &never()).unwrap();
        assert_eq!(outcome, Outcome::Done);
        let (hits, numbers) = oracle(bytes, |text| text.ends_with(b"ERROR"));
        assert_eq!(found.hits(), hits, "pcre2 {}", pcre2);
        assert_eq!(found.numbers, numbers, "pcre2 {}", pcre2);
    }
}

#[test]
fn slices_split_at_line_starts_and_keep_every_line_once() {
    // Over three slices, with a line across each slice edge and some lines longer than the read
    // that finishes a slice.
    let mut bytes = Vec::new();
    let mut line = 0u64;
    while (bytes.len() as u64) < 3 * SLICE + 1000 {
        if line % 5000 == 17 {
            bytes.extend_from_slice(&vec![b'z'; 3 << 20]);
        }
        let text = if line % 7 == 0 { format!("hit {}", line) } else { format!("plain line number {}", line) };
        bytes.extend_from_slice(text.as_bytes());
        bytes.extend_from_slice(if line % 3 == 0 { b"\r\n" } else { b"\n" });
        line += 1;
    }
    let file = TempFile::new(&bytes);
    let (expected, numbers) = oracle(&bytes, |text| text.starts_with(b"hit "));
    for pcre2 in [false, true] {
        let (found, _) = find_lines("^hit \\d+$", file.path(), pcre2, true, &never()).unwrap();
        assert_eq!(found.hits().len(), expected.len(), "pcre2 {}", pcre2);
        assert!(found.hits() == expected, "pcre2 {}", pcre2);
        assert!(found.numbers == numbers, "pcre2 {}", pcre2);
    }
}

#[test]
fn a_line_over_many_slices_is_read_once_by_the_slice_it_starts_in() {
    // One line of ten slices between two short ones, the last without its LF.
    let mut bytes = b"first hit\n".to_vec();
    bytes.extend(std::iter::repeat(b'a').take((10 * SLICE) as usize));
    bytes.extend_from_slice(b" hit\nlast hit");
    let file = TempFile::new(&bytes);
    let (expected, numbers) = oracle(&bytes, |text| text.ends_with(b"hit"));
    for pcre2 in [false, true] {
        let (found, _) = find_lines("hit$", file.path(), pcre2, true, &never()).unwrap();
        assert_eq!(found.hits(), expected, "pcre2 {}", pcre2);
        assert_eq!(found.numbers, numbers, "pcre2 {}", pcre2);
    }
    // A slice inside the line holds no line start: it reads its own bytes and not the rest of the
    // line, which the slice where the line starts reads.
    let handle = File::open(file.path()).unwrap();
    let size = bytes.len() as u64;
    for slice in 1..10 {
        let mut buffer = Buffer::new();
        let (part, _) = read_slice(&handle, &mut buffer, slice * SLICE, size).unwrap();
        assert!(part.is_empty(), "slice {}", slice);
        assert!(buffer.pages.len() as u64 * PAGE <= SLICE + PAGE, "slice {} read on", slice);
    }
    let mut buffer = Buffer::new();
    let (part, base) = read_slice(&handle, &mut buffer, 0, size).unwrap();
    assert_eq!(base, 0);
    assert_eq!(part.len(), 10 + 10 * SLICE as usize + 5);
}

#[test]
fn a_process_at_its_thread_limit_still_searches_on_the_calling_thread() {
    let bytes: Vec<u8> = b"x ERROR\n".iter().copied().cycle().take((5 * SLICE) as usize).collect();
    if std::env::var_os("LINESEARCH_THREAD_LIMIT").is_some() {
        // In the child, which may start no thread at all.
        let file = TempFile::new(&bytes);
        let (found, outcome) = find_lines("ERROR", file.path(), false, true, &never()).unwrap();
        assert_eq!(outcome, Outcome::Done);
        assert_eq!(found.numbers.len(), bytes.len() / 8);
        return;
    }
    // The thread limit holds for a user other than root: the child runs as nobody, with no room
    // for a thread more.
    if unsafe { getuid() } != 0 {
        return;
    }
    const RLIMIT_NPROC: i32 = 6;
    rerun_in_a_child("a_process_at_its_thread_limit_still_searches_on_the_calling_thread", "LINESEARCH_THREAD_LIMIT", || unsafe {
        setgid(65534) == 0 && setuid(65534) == 0 && setrlimit(RLIMIT_NPROC, &[1, 1]) == 0
    });
}

#[test]
fn a_line_longer_than_the_memory_left_is_an_error_not_an_abort() {
    if std::env::var_os("LINESEARCH_MEMORY_LIMIT").is_some() {
        // In the child, whose address space holds far less than the one line of the file.
        let path = std::env::temp_dir().join(format!("linesearch-long-{}.log", std::process::id()));
        std::fs::File::create(&path).unwrap().set_len(3 << 30).unwrap();
        let outcome = find_lines("x", &path, false, false, &never());
        let _ = std::fs::remove_file(&path);
        let error = outcome.err().expect("the search fails");
        assert!(error.contains("do not fit in memory"), "{}", error);
        return;
    }
    const RLIMIT_AS: i32 = 9;
    rerun_in_a_child("a_line_longer_than_the_memory_left_is_an_error_not_an_abort", "LINESEARCH_MEMORY_LIMIT", || unsafe {
        setrlimit(RLIMIT_AS, &[1 << 30, 1 << 30]) == 0
    });
}

/// The lines a plain match of each line alone finds, made apart from the library's matcher: PCRE2's
/// interpreter, UTF with invalid UTF allowed, a leading .* tying the pattern to no start, no repeat
/// made possessive.
fn plain_match_lines(bytes: &[u8], pattern: &str) -> (Vec<u64>, Vec<u64>) {
    use pcre2_sys::*;
    let (mut error, mut offset) = (0, 0);
    // Repeats made possessive would miss "a\u{b}" with .+\R.
    let options = PCRE2_UTF | 0x0400_0000 | PCRE2_NO_DOTSTAR_ANCHOR | PCRE2_NO_AUTO_POSSESS;
    let code = unsafe { pcre2_compile_8(pattern.as_ptr(), pattern.len(), options, &mut error, &mut offset, std::ptr::null_mut()) };
    assert!(!code.is_null(), "{pattern} compiles");
    let data = unsafe { pcre2_match_data_create_from_pattern_8(code, std::ptr::null_mut()) };
    let found = oracle(bytes, |text| unsafe { pcre2_match_8(code, text.as_ptr(), text.len(), 0, 0, data, std::ptr::null_mut()) } >= 0);
    unsafe {
        pcre2_match_data_free_8(data);
        pcre2_code_free_8(code);
    }
    found
}

#[test]
fn every_line_valid_utf8_or_not_is_matched_by_one_rule() {
    // A byte that is not UTF-8 is matched by nothing, on a line that holds one as on any other:
    // `.`, `\S` and `[^x]` do not step over it, a match may begin right after it, and a pattern
    // that needs UTF-8 compiles for every line.
    let lines: &[&[u8]] = &[
        "café ERROR".as_bytes(),
        b"\xff bad byte 7 ERROR here",
        b"latin1 \xe9t\xe9",
        "€ 12 € and \u{212a}elvin".as_bytes(),
        b"\xff\xe2\x82\xac 3 \xe2\x84\xaa",
        b"abcdefghijklmnopqrstuvwxyzERROR",
        b"abc\xffdefghijklmnopqrstuvwxyzERROR",
        b"\xffab",
        b"ab",
        b"x\r",
        b"plain \x00 nul",
    ];
    let mut bytes = Vec::new();
    for (i, line) in lines.iter().enumerate() {
        bytes.extend_from_slice(line);
        bytes.extend_from_slice(if i % 3 == 0 { &b"\r\n"[..] } else { &b"\n"[..] });
    }
    // A long line past the searcher's first buffer, its match after a byte that is not UTF-8.
    bytes.push(0xff);
    bytes.extend(std::iter::repeat(b'x').take(70_000));
    bytes.extend_from_slice(b"ab\n");
    let file = TempFile::new(&bytes);
    for pattern in [
        r"\x{20ac}", r"\x{e9}", r".{20}ERROR", r"(?i)k", r"\S+ERROR", r"[^x]ab", r".*ERROR", r"(?s).*ERROR", r"(?s)(.*)ERROR",
        r".*b", r"^.*b", r"\w+ \d+", r"(?i)ELVIN", r"[\x{80}-\x{10ffff}]", r"\W\d", r"\D\d", r"x\s*$", r"\x00", r"^ab$",
    ] {
        for numbers in [true, false] {
            let (found, _) = find_lines(pattern, file.path(), true, numbers, &never()).unwrap();
            let (hits, expected_numbers) = plain_match_lines(&bytes, pattern);
            assert_eq!(found.hits(), hits, "{pattern} numbers {numbers}");
            if numbers {
                assert_eq!(found.numbers, expected_numbers, "{pattern}");
            }
        }
    }
}

/// The line offsets a handle's run in PCRE2's mode finds, the host's plan given first when there
/// is one: its JIT text and the options it adds to UTF with invalid UTF allowed.
fn handle_hits(pattern: &str, path: &Path, form: Option<(Option<&str>, u32)>) -> Vec<u64> {
    handle_hits_with(pattern, path, form.map(|(jit, options)| (jit, options, 0)))
}

/// As `handle_hits`, the plan's match options given too.
fn handle_hits_with(pattern: &str, path: &Path, form: Option<(Option<&str>, u32, u32)>) -> Vec<u64> {
    let handle = linesearch_new();
    if let Some((jit, options, match_options)) = form {
        let jit = jit.map(|text| CString::new(text).unwrap());
        let jit = jit.as_ref().map_or(std::ptr::null(), |text| text.as_ptr());
        let options = pcre2_sys::PCRE2_UTF | crate::pcre2_lines::PCRE2_MATCH_INVALID_UTF | options;
        assert_eq!(linesearch_set_pcre2_plan(handle, jit, options, match_options, 0, 32 << 10, 4 << 20), 0);
    }
    let pattern = CString::new(pattern).unwrap();
    let path = CString::new(path.as_os_str().as_bytes()).unwrap();
    assert_eq!(linesearch_run(handle, pattern.as_ptr(), path.as_ptr(), 1), 0);
    let count = linesearch_hit_count(handle) as usize;
    let hits = if count == 0 { &[][..] } else { unsafe { std::slice::from_raw_parts(linesearch_hits(handle), count * HIT_WORDS) } };
    let starts = hits.chunks(HIT_WORDS).map(|hit| hit[0]).collect();
    linesearch_free(handle);
    starts
}

#[test]
fn the_host_form_of_a_pattern_is_what_runs_and_without_one_the_interpreter_runs_it_as_typed() {
    // PCRE2 10.42's JIT lets \S standing alone miss "é"; the host gives the text its JIT runs
    // instead ([\S]), or none for the interpreter alone. The JIT takes a byte that is not UTF-8
    // for no line end, where the interpreter lets a\Z match before it. Without a form the library
    // reads nothing of the pattern: the interpreter runs it as typed, with no repeat made
    // possessive, and finds the lines a plain match of each line finds.
    let bytes = [&"café ERROR\nplain ERROR\nnaïve\u{b}\nx\nba\n".as_bytes()[..], b"a\xff\n"].concat();
    let file = TempFile::new(&bytes);
    let starts = |pattern: &str| plain_match_lines(&bytes, pattern).0.chunks(2).map(|hit| hit[0]).collect::<Vec<u64>>();
    for (pattern, expected) in [(r"\S+ ERROR", vec![0, 12]), (r".+\R", vec![24]), (r"a\Z", vec![34, 37]), (r"\w$", vec![0, 12, 32, 34])] {
        assert_eq!(starts(pattern), expected, "{pattern}");
        assert_eq!(handle_hits(pattern, file.path(), None), expected, "{pattern}");
        assert_eq!(handle_hits(pattern, file.path(), Some((None, pcre2_sys::PCRE2_NO_AUTO_POSSESS))), expected, "{pattern}");
    }
    for form in [Some((Some(r"[\S]+ ERROR"), 0)), Some((None, 0))] {
        assert_eq!(handle_hits(r"\S+ ERROR", file.path(), form), vec![0, 12], "{form:?}");
    }
    // "naïve" then a vertical tab, which is both . and \R.
    assert_eq!(handle_hits(r".+\R", file.path(), Some((Some(r".+\R"), pcre2_sys::PCRE2_NO_AUTO_POSSESS))), vec![24]);
    assert_eq!(handle_hits(r"a\Z", file.path(), Some((Some(r"a\Z"), 0))), vec![34]);
    // The plan is taken whole: what the host compiles the pattern with holds.
    assert_eq!(handle_hits("ERROR$", file.path(), Some((Some("ERROR$"), pcre2_sys::PCRE2_CASELESS))), vec![0, 12]);
    assert_eq!(handle_hits("error", file.path(), Some((Some("error"), pcre2_sys::PCRE2_CASELESS))), vec![0, 12]);
}

#[test]
fn the_match_options_the_host_gives_hold_on_every_match_of_the_jit() {
    // (*NOTEMPTY) and (*NOTEMPTY_ATSTART) ask for match options that pcre2_match adds and the JIT's
    // own match does not: the host gives them, and the JIT's reading of a byte that is not UTF-8
    // holds (never a line's end: (*NOTEMPTY)r\z finds no "r\x90", where the interpreter does).
    let bytes = b"xyz\nxb\nr\x90\n3\x90\n\xff\xfe\n\nab\r\n";
    let file = TempFile::new(bytes);
    let notempty = pcre2_sys::PCRE2_NOTEMPTY;
    let atstart = pcre2_sys::PCRE2_NOTEMPTY_ATSTART;
    // Line starts: 0 xyz, 4 xb, 7 r\x90, 10 3\x90, 13 \xff\xfe, 16 the empty line, 17 ab.
    for (pattern, match_options, expected) in [
        ("(*NOTEMPTY)a*?b*?", notempty, vec![4, 17]),
        ("(*NOTEMPTY)r\\z", notempty, vec![]),
        ("(*NOTEMPTY)r", notempty, vec![7]),
        ("(*NOTEMPTY_ATSTART)", atstart, vec![0, 4, 7, 10, 13, 17]),
        ("(*NOTEMPTY_ATSTART)x*", atstart, vec![0, 4, 7, 10, 13, 17]),
        ("(*NOTEMPTY_ATSTART)^x*", atstart, vec![0, 4]),
        ("(*NOTEMPTY_ATSTART)\\z", atstart, vec![0, 4, 7, 10, 13, 17]),
    ] {
        let options = pcre2_sys::PCRE2_NO_DOTSTAR_ANCHOR;
        assert_eq!(handle_hits_with(pattern, file.path(), Some((Some(pattern), options, match_options))), expected, "{pattern}");
    }
    // The plan is taken whole: what the host gives every match of the JIT code holds.
    assert_eq!(handle_hits_with("^ab", file.path(), Some((Some("^ab"), 0, 0))), vec![17]);
    assert_eq!(handle_hits_with("^ab", file.path(), Some((Some("^ab"), 0, pcre2_sys::PCRE2_NOTBOL))), Vec::<u64>::new());
}

#[test]
fn a_pattern_that_turns_the_jit_off_runs_in_the_interpreter() {
    // (*NO_JIT) lets the JIT compile succeed with no code, which the JIT's match refuses on every
    // line.
    let file = TempFile::new(b"cafe ERROR\nplain\nERROR\n");
    for form in [None, Some((None, 0))] {
        assert_eq!(handle_hits("(*NO_JIT)ERROR", file.path(), form), vec![0, 17], "{form:?}");
    }
}

#[test]
fn a_match_that_ends_before_it_starts_is_a_hit_in_the_interpreter_and_the_jit() {
    // \K in a group called from a look-ahead leaves the match's start after its end.
    let bytes = b"ab\nxab\nzz\nx0123456789\nabcde\n12\n\xff x0123456789abc\r\n1234567 x\n";
    let file = TempFile::new(bytes);
    for pattern in [r"(?(DEFINE)(?<s>b\K))a(?=(?&s))", r"(?=.{10}(?1))x(\K){0}", r"(?=.{5}(?1))\d*(\K){0}"] {
        let expected: Vec<u64> = plain_match_lines(bytes, pattern).0.chunks(2).map(|hit| hit[0]).collect();
        assert!(!expected.is_empty(), "{pattern}");
        for form in [None, Some((Some(pattern), 0))] {
            assert_eq!(handle_hits(pattern, file.path(), form), expected, "{pattern} {form:?}");
        }
        let (found, _) = find_lines(pattern, file.path(), true, true, &never()).unwrap();
        assert_eq!(found.hits().chunks(2).map(|hit| hit[0]).collect::<Vec<u64>>(), expected, "{pattern}");
    }
}

#[test]
fn a_bad_pattern_or_a_missing_file_is_an_error_and_a_pipe_is_refused() {
    let file = TempFile::new(b"x\n");
    assert!(find_lines("((", file.path(), false, false, &never()).is_err());
    assert!(find_lines("((", file.path(), true, false, &never()).is_err());
    assert!(find_lines("x", Path::new("/nonexistent/skelvane.log"), false, false, &never()).is_err());
    let fifo = std::env::temp_dir().join(format!("linesearch-fifo-{}", std::process::id()));
    let name = CString::new(fifo.to_str().unwrap()).unwrap();
    extern "C" {
        fn mkfifo(path: *const c_char, mode: u32) -> i32;
    }
    // A named pipe opened for reading waits for a writer; the search refuses it without waiting.
    if unsafe { mkfifo(name.as_ptr(), 0o600) } == 0 {
        let refused = find_lines("x", &fifo, false, false, &never()).is_err();
        let _ = std::fs::remove_file(&fifo);
        assert!(refused);
    }
}



#[test]
fn a_stop_between_slices_ends_a_search_that_finds_nothing() {
    // Many slices and no hit: the stop, given once the workers have started, ends the search before
    // the next slice of every worker.
    let bytes: Vec<u8> = b"a line without the word\n".iter().copied().cycle().take((6 * SLICE) as usize).collect();
    let file = TempFile::new(&bytes);
    let cancel = AtomicBool::new(false);
    let builds = AtomicUsize::new(0);
    let build = || {
        // The first build checks the pattern; the others are the workers' own, made as they start.
        if builds.fetch_add(1, Ordering::Relaxed) >= 1 {
            cancel.store(true, Ordering::Relaxed);
        }
        grep_regex::RegexMatcherBuilder::new().line_terminator(Some(b'\n')).crlf(true).build("absent").map_err(|e| e.to_string())
    };
    let (found, outcome) =
        search_file(file.path(), build, false, true, &cancel).unwrap();
    assert_eq!(outcome, Outcome::Cancelled);
    assert!(found.hits().is_empty());
}

/// A matcher that panics on the lines that hold `at`.
struct PanicsOn {
    matcher: grep_regex::RegexMatcher,
    at: &'static [u8],
}

impl LineMatcher for PanicsOn {}

impl Matcher for PanicsOn {
    type Captures = grep_regex::RegexCaptures;
    type Error = grep_matcher::NoError;

    fn find_at(&self, haystack: &[u8], at: usize) -> Result<Option<grep_matcher::Match>, Self::Error> {
        if haystack.windows(self.at.len()).any(|w| w == self.at) {
            panic!("a matcher's own fault");
        }
        self.matcher.find_at(haystack, at)
    }

    fn new_captures(&self) -> Result<Self::Captures, Self::Error> {
        self.matcher.new_captures()
    }
}

#[test]
fn a_panic_on_a_search_thread_fails_that_search_with_what_it_said() {
    // In one slice of several, searched on any thread: the search fails, the others stop.
    let mut bytes: Vec<u8> = b"x ERROR\nplain\n".iter().copied().cycle().take((5 * SLICE) as usize).collect();
    bytes.extend_from_slice(b"x ERROR boom\n");
    let file = TempFile::new(&bytes);
    for map in [true, false] {
        let build = || {
            let matcher = grep_regex::RegexMatcherBuilder::new().build("ERROR").map_err(|e| e.to_string())?;
            Ok(PanicsOn { matcher, at: b"boom" })
        };
        let outcome = search_file(file.path(), build, false, map, &never());
        assert_eq!(outcome.err().as_deref(), Some("the line-search library failed: a matcher's own fault"), "map {map}");
    }
}

#[test]
fn every_entry_point_takes_a_panic_as_its_error_and_the_process_goes_on() {
    let file = TempFile::new(b"one\ntwo one\n");
    let pattern = CString::new("one").unwrap();
    let path = CString::new(file.path().as_os_str().as_bytes()).unwrap();
    let panic_next = || PANIC_NEXT_ENTRY.with(|next| next.set(true));
    let error = |handle: *mut LineSearch| unsafe { CStr::from_ptr(linesearch_error(handle)) }.to_str().unwrap().to_string();
    const SAID: &str = "the line-search library failed: a panic for the test";
    let _plain = PLAIN_RESULTS.lock().unwrap_or_else(|p| p.into_inner());

    panic_next();
    assert!(linesearch_new().is_null());
    let handle = linesearch_new();
    assert_eq!(linesearch_run(handle, pattern.as_ptr(), path.as_ptr(), 0), 0);
    // Each call that panics gives what it gives without a handle or a result.
    panic_next();
    assert_eq!(linesearch_hit_count(handle), 0);
    panic_next();
    assert!(linesearch_hits(handle).is_null());
    panic_next();
    assert_eq!(linesearch_part_count(handle), 0);
    let mut count = 7u64;
    panic_next();
    assert!(linesearch_part(handle, 0, &mut count).is_null());
    assert_eq!(count, 0);
    panic_next();
    assert_eq!(linesearch_unsearched(handle, std::ptr::null_mut()), 0);
    panic_next();
    assert_eq!(unsafe { CStr::from_ptr(linesearch_error(handle)) }.to_bytes(), b"");
    panic_next();
    assert_eq!(linesearch_set_pcre2_plan(handle, std::ptr::null(), 0, 0, 0, 0, 0), 1);
    panic_next();
    linesearch_cancel(handle);
    panic_next();
    assert_eq!(linesearch_use_fault_guard(None, None, None), 0);
    // The handle kept its hits and took no stop.
    assert_eq!(linesearch_hit_count(handle), 2);
    // A run that panics is that run's error; the next run of the handle goes on as usual.
    for each in [None, Some(take_hits as EachHits)] {
        panic_next();
        assert_eq!(linesearch_run_each(handle, pattern.as_ptr(), path.as_ptr(), 1, each, std::ptr::null_mut()), 1);
        assert_eq!(error(handle), SAID);
        assert_eq!(linesearch_hit_count(handle), 0);
    }
    assert_eq!(linesearch_run(handle, pattern.as_ptr(), path.as_ptr(), 1), 0);
    assert_eq!(linesearch_hit_count(handle), 2);
    assert_eq!(error(handle), "");
    panic_next();
    linesearch_free(handle);
    linesearch_free(handle);

    // The plain entry points alike.
    panic_next();
    assert_eq!(search(pattern.as_ptr(), path.as_ptr(), 0), 1);
    assert_eq!(unsafe { CStr::from_ptr(last_error()) }.to_str().unwrap(), SAID);
    assert_eq!(search(pattern.as_ptr(), path.as_ptr(), 0), 0);
    for call in [reset_results as extern "C" fn(), free_results] {
        panic_next();
        call();
    }
    panic_next();
    assert_eq!(get_number_of_results(), 0);
    panic_next();
    assert_eq!(unsafe { CStr::from_ptr(last_error()) }.to_bytes(), b"");
    let mut line = 0i32;
    panic_next();
    assert_eq!(unsafe { CStr::from_ptr(get_next_result(&mut line)) }.to_bytes(), b"");
    assert_eq!(line, -1);
    let (mut wide, mut length) = (0i64, 9u64);
    panic_next();
    assert_eq!(unsafe { CStr::from_ptr(get_next_result_ex(&mut wide, &mut length)) }.to_bytes(), b"");
    assert_eq!((wide, length), (-1, 0));
    assert_eq!(get_number_of_results(), 2);
    free_results();
}

#[test]
fn each_handle_keeps_its_own_stop_and_a_stop_before_the_run_holds() {
    let file = TempFile::new(b"one\ntwo\none\n");
    let pattern = CString::new("one").unwrap();
    let path = CString::new(file.path().as_os_str().as_bytes()).unwrap();
    let stopped = linesearch_new();
    let running = linesearch_new();
    linesearch_cancel(stopped);
    assert_eq!(linesearch_run(stopped, pattern.as_ptr(), path.as_ptr(), 0), 2);
    assert_eq!(linesearch_hit_count(stopped), 0);
    assert_eq!(linesearch_run(running, pattern.as_ptr(), path.as_ptr(), 1), 0);
    assert_eq!(linesearch_hit_count(running), 2);
    let hits = unsafe { std::slice::from_raw_parts(linesearch_hits(running), 2 * HIT_WORDS) };
    assert_eq!(hits, &[0, 3, 8, 3]);
    linesearch_free(stopped);
    linesearch_free(running);
}

#[test]
fn a_file_cut_short_before_its_slices_are_searched_fails_the_search() {
    // The file shrinks after its size was read and before the workers search their slices: mapped,
    // the slices past the new end read as zeros; read, they come back short. Either way the search
    // says so and the process lives.
    for map in [true, false] {
        let bytes: Vec<u8> = b"x ERROR\n".iter().copied().cycle().take((4 * SLICE) as usize).collect();
        let file = TempFile::new(&bytes);
        let builds = AtomicUsize::new(0);
        let path = file.path().to_path_buf();
        let build = || {
            if builds.fetch_add(1, Ordering::Relaxed) == 0 {
                std::fs::OpenOptions::new().write(true).open(&path).unwrap().set_len(SLICE + 12345).unwrap();
            }
            grep_regex::RegexMatcherBuilder::new().line_terminator(Some(b'\n')).crlf(true).build("ERROR").map_err(|e| e.to_string())
        };
        let never = never();
        let outcome = search_file(file.path(), build, false, map, &never);
        assert_eq!(outcome.err().as_deref(), Some(FILE_CHANGED), "map {}", map);
    }
}

/// A matcher that cuts its file short the first time it is asked to match, while a slice of it is
/// being searched.
struct CutsShort<'a> {
    matcher: grep_regex::RegexMatcher,
    path: &'a Path,
    cut: &'a AtomicBool,
}

impl CutsShort<'_> {
    fn cut(&self) {
        if !self.cut.swap(true, Ordering::Relaxed) {
            std::fs::OpenOptions::new().write(true).open(self.path).unwrap().set_len(100).unwrap();
        }
    }
}

impl LineMatcher for CutsShort<'_> {}

impl Matcher for CutsShort<'_> {
    type Captures = grep_regex::RegexCaptures;
    type Error = grep_matcher::NoError;

    fn find_at(&self, haystack: &[u8], at: usize) -> Result<Option<grep_matcher::Match>, Self::Error> {
        self.cut();
        self.matcher.find_at(haystack, at)
    }

    fn new_captures(&self) -> Result<Self::Captures, Self::Error> {
        self.matcher.new_captures()
    }

    fn line_terminator(&self) -> Option<LineTerminator> {
        self.matcher.line_terminator()
    }

    fn non_matching_bytes(&self) -> Option<&grep_matcher::ByteSet> {
        self.matcher.non_matching_bytes()
    }

    fn find_candidate_line(&self, haystack: &[u8]) -> Result<Option<grep_matcher::LineMatchKind>, Self::Error> {
        self.cut();
        self.matcher.find_candidate_line(haystack)
    }
}

#[test]
fn a_file_cut_short_under_a_mapped_slice_fails_the_search_and_the_process_lives() {
    // Cut to 100 bytes while the first slice is searched: the pages past them vanish from under
    // every mapped slice, whose next read faults.
    assert!(guard_faults(), "slices are mapped");
    for map in [true, false] {
        let bytes: Vec<u8> = b"x ERROR\n".iter().copied().cycle().take((8 * SLICE) as usize).collect();
        let file = TempFile::new(&bytes);
        let cut = AtomicBool::new(false);
        let build = || {
            let matcher = grep_regex::RegexMatcherBuilder::new().line_terminator(Some(b'\n')).crlf(true).build("ERROR").map_err(|e| e.to_string())?;
            Ok(CutsShort { matcher, path: file.path(), cut: &cut })
        };
        let never = never();
        let outcome = search_file(file.path(), &build, false, map, &never);
        assert!(cut.load(Ordering::Relaxed), "map {}", map);
        assert_eq!(outcome.err().as_deref(), Some(FILE_CHANGED), "map {}", map);
    }
}

#[test]
fn a_fault_outside_the_searched_slices_still_ends_the_process() {
    // The fault handler a search puts in place takes only the faults of its own mapped slices: a
    // read past the end of another mapping of a cut file ends the process as it would without it.
    // The parent makes and removes the file: the child ends on the fault, before any drop.
    if let Some(path) = std::env::var_os("LINESEARCH_FOREIGN_FAULT") {
        let path = Path::new(&path);
        find_lines("a", path, false, false, &never()).unwrap();
        let handle = File::open(path).unwrap();
        let data = unsafe { libc::mmap(std::ptr::null_mut(), 3 * PAGE as usize, libc::PROT_READ, libc::MAP_SHARED, handle.as_raw_fd(), 0) };
        assert_ne!(data, libc::MAP_FAILED);
        std::fs::OpenOptions::new().write(true).open(path).unwrap().set_len(0).unwrap();
        let byte = unsafe { std::ptr::read_volatile((data as *const u8).add(2 * PAGE as usize)) };
        // Not reached.
        println!("read {}", byte);
        std::process::exit(0);
    }
    use std::os::unix::process::ExitStatusExt;
    let file = TempFile::new(&vec![b'a'; 3 * PAGE as usize]);
    let mut child = std::process::Command::new(std::env::current_exe().unwrap())
        .args(["--exact", "tests::a_fault_outside_the_searched_slices_still_ends_the_process", "--test-threads=1", "--quiet"])
        .env("LINESEARCH_FOREIGN_FAULT", file.path())
        .stdout(std::process::Stdio::null())
        .stderr(std::process::Stdio::null())
        .spawn()
        .unwrap();
    // A handler that swallowed the fault would have the read fault again for ever.
    let deadline = std::time::Instant::now() + std::time::Duration::from_secs(30);
    let status = loop {
        if let Some(status) = child.try_wait().unwrap() {
            break status;
        }
        if std::time::Instant::now() > deadline {
            let _ = child.kill();
            panic!("the child hangs on its fault");
        }
        std::thread::sleep(std::time::Duration::from_millis(20));
    };
    assert_eq!(status.signal(), Some(libc::SIGBUS), "{:?}", status);
}

/// The SIGBUS action in place now.
fn bus_action() -> usize {
    unsafe {
        let mut current: libc::sigaction = std::mem::zeroed();
        assert_eq!(libc::sigaction(libc::SIGBUS, std::ptr::null(), &mut current), 0);
        current.sa_sigaction
    }
}

#[test]
fn a_host_that_gives_its_fault_guard_guards_every_window_and_our_handler_goes() {
    // A host's guard stays for good: in a child of its own, so that the other tests keep ours.
    const MARKER: &str = "LINESEARCH_HOST_GUARD";
    if std::env::var_os(MARKER).is_none() {
        return rerun_in_a_child("a_host_that_gives_its_fault_guard_guards_every_window_and_our_handler_goes", MARKER, || true);
    }
    static GUARDS: AtomicUsize = AtomicUsize::new(0);
    static GUARDED_NOW: AtomicUsize = AtomicUsize::new(0);
    static WRONG_PLACES: AtomicUsize = AtomicUsize::new(0);
    extern "C" fn guard(start: *const libc::c_void, len: u64) -> i64 {
        if start.is_null() || len == 0 {
            WRONG_PLACES.fetch_add(1, Ordering::SeqCst);
        }
        GUARDS.fetch_add(1, Ordering::SeqCst);
        GUARDED_NOW.fetch_add(1, Ordering::SeqCst);
        7
    }
    extern "C" fn faulted(place: i64) -> i32 {
        if place != 7 {
            WRONG_PLACES.fetch_add(1, Ordering::SeqCst);
        }
        0
    }
    extern "C" fn unguard(place: i64) {
        if place != 7 {
            WRONG_PLACES.fetch_add(1, Ordering::SeqCst);
        }
        GUARDED_NOW.fetch_sub(1, Ordering::SeqCst);
    }
    extern "C" fn no_place(_: *const libc::c_void, _: u64) -> i64 {
        -1
    }
    let ours = on_bus_fault as extern "C" fn(libc::c_int, *mut libc::siginfo_t, *mut libc::c_void) as usize;
    let file = TempFile::new(b"one ERROR\ntwo\nthree ERROR\n");
    // A search before the host came put our handler in place; the host's coming puts back the one
    // it found (the test program's own, for a stack overflow).
    let before = bus_action();
    assert_ne!(before, ours);
    let search = |pcre2: bool| find_lines("ERROR", file.path(), pcre2, false, &never()).unwrap().0.hits();
    let unhosted = [search(false), search(true)];
    assert!(!unhosted[0].is_empty());
    assert_eq!(bus_action(), ours);
    assert_eq!(linesearch_use_fault_guard(Some(guard), Some(faulted), Some(unguard)), 1);
    assert_eq!(bus_action(), before);
    for pcre2 in [false, true] {
        assert_eq!(search(pcre2), unhosted[pcre2 as usize], "pcre2 {}", pcre2);
    }
    assert_eq!(GUARDS.load(Ordering::SeqCst), 2, "each search maps its one slice through the host");
    assert_eq!(GUARDED_NOW.load(Ordering::SeqCst), 0);
    assert_eq!(WRONG_PLACES.load(Ordering::SeqCst), 0);
    assert_eq!(bus_action(), before, "no handler of ours beside the host's");
    // Another host's guard is refused, and one without all three calls.
    assert_eq!(linesearch_use_fault_guard(Some(no_place), Some(faulted), Some(unguard)), 0);
    assert_eq!(linesearch_use_fault_guard(Some(guard), None, Some(unguard)), 0);
    assert_eq!(linesearch_use_fault_guard(Some(guard), Some(faulted), Some(unguard)), 1);
    search(false);
    assert_eq!(GUARDS.load(Ordering::SeqCst), 3);
}

#[test]
fn mapped_and_read_slices_give_the_lines_of_the_file() {
    // Lines across slice edges, CR LF and LF, lines that are not UTF-8, a last line longer than a
    // mapped slice's tail, a CR that ends the file; and small files at the edges.
    let mut edges = Vec::new();
    let mut line = 0u64;
    while (edges.len() as u64) < 3 * SLICE + 5000 {
        if line % 4000 == 9 {
            edges.extend(std::iter::repeat(b'y').take(WINDOW_TAIL as usize + 777));
        }
        let text = match line % 11 {
            0 => format!("hit {}", line).into_bytes(),
            5 => [b"\xff\xfe hit ".as_slice(), line.to_string().as_bytes()].concat(),
            7 => format!("caf\u{e9} hit {}", line).into_bytes(),
            _ => format!("plain line {}", line).into_bytes(),
        };
        edges.extend_from_slice(&text);
        edges.extend_from_slice(if line % 3 == 0 { b"\r\n" } else { b"\n" });
        line += 1;
    }
    edges.extend_from_slice(b"hit 1\r");
    let cases: &[&[u8]] = &[&edges, b"", b"hit 7", b"\r", b"hit 7\r", b"\n\nhit 2\n", b"plain\r\nhit 3\r\n\xc3"];
    for bytes in cases {
        let file = TempFile::new(bytes);
        let (expected, numbers) = oracle(bytes, |text| {
            text.windows(4).position(|w| w == b"hit ").map_or(false, |at| {
                let digits = &text[at + 4..];
                !digits.is_empty() && digits.iter().all(u8::is_ascii_digit)
            })
        });
        for (pcre2, map, with_numbers) in [(false, true, false), (false, false, false), (false, true, true), (false, false, true), (true, true, false), (true, false, false)] {
            let (found, outcome) = search_lines("hit \\d+$", None, file.path(), pcre2, with_numbers, if map { Mapping::Always } else { Mapping::Never }, &never(), None).unwrap();
            let case = format!("{} bytes, pcre2 {} map {} numbers {}", bytes.len(), pcre2, map, with_numbers);
            assert_eq!(outcome, Outcome::Done, "{}", case);
            assert!(found.hits() == expected, "{}", case);
            if with_numbers {
                assert!(found.numbers == numbers, "{}", case);
            }
        }
    }
}

#[test]
fn a_file_name_that_is_not_utf8_is_opened_by_its_bytes() {
    let dir = std::env::temp_dir();
    let name = dir.join(OsStr::from_bytes(format!("linesearch-\u{fffd}-{}-", std::process::id()).as_bytes()))
        .as_os_str()
        .as_bytes()
        .iter()
        .copied()
        .chain(b"\xff\xfe.log".iter().copied())
        .collect::<Vec<u8>>();
    let path = Path::new(OsStr::from_bytes(&name)).to_path_buf();
    std::fs::write(&path, b"one\ntwo one\n").unwrap();
    let handle = linesearch_new();
    let pattern = CString::new("one").unwrap();
    let native = CString::new(name.clone()).unwrap();
    assert_eq!(linesearch_run(handle, pattern.as_ptr(), native.as_ptr(), 0), 0);
    assert_eq!(linesearch_hit_count(handle), 2);
    linesearch_free(handle);
    let _ = std::fs::remove_file(&path);
}

/// The plain entry points hold one result set for the process: one test at a time uses them.
static PLAIN_RESULTS: Mutex<()> = Mutex::new(());

#[test]
fn the_plain_entry_points_hand_out_texts_with_line_numbers() {
    let _plain = PLAIN_RESULTS.lock().unwrap_or_else(|p| p.into_inner());
    let file = TempFile::new(b"a id=1\r\nb\nc id=22");
    let pattern = CString::new("id=\\d+").unwrap();
    let path = CString::new(file.path().as_os_str().as_bytes()).unwrap();
    assert_eq!(search(pattern.as_ptr(), path.as_ptr(), 0), 0);
    reset_results();
    assert_eq!(get_number_of_results(), 2);
    let mut texts = Vec::new();
    for _ in 0..3 {
        let mut line = 0i32;
        let text = get_next_result(&mut line);
        texts.push((line, unsafe { CStr::from_ptr(text) }.to_str().unwrap().to_string()));
    }
    assert_eq!(texts, vec![(1, "a id=1".to_string()), (3, "c id=22".to_string()), (-1, String::new())]);
    free_results();
    let bad = CString::new("((").unwrap();
    assert_eq!(search(bad.as_ptr(), path.as_ptr(), 0), 1);
    assert!(!unsafe { CStr::from_ptr(last_error()) }.to_bytes().is_empty());
    free_results();
}

#[test]
fn a_line_is_matched_without_its_line_end() {
    // An LF or CR LF is no character of the line: \s, \W or [^a-z] at its end find nothing there.
    // A CR that is not part of a line end is a character of the line, and no line end of its own.
    let bytes = b"plain\nwin\r\nend.\nab\r\r\nx\ry\nlast".to_vec();
    let file = TempFile::new(&bytes);
    for (pattern, lines) in [
        (r"n\s", vec![]),
        (r"n\W", vec![]),
        (r"[^a-z]$", vec![3u64, 4]),
        (r"n$", vec![1, 2]),
        (r"b\r$", vec![4]),
        (r"b$|x$|^y", vec![]),
        (r"x\sy", vec![5]),
    ] {
        // In the library's own syntax, as in ripgrep's CR LF mode, nothing matches a CR.
        let lone_cr = [r"[^a-z]$", r"b\r$", r"x\sy"].contains(&pattern);
        for use_pcre2 in [true, false].into_iter().filter(|&p| p || !lone_cr) {
            let (found, _) = find_lines(pattern, file.path(), use_pcre2, true, &never()).unwrap();
            assert_eq!(found.numbers, lines, "{pattern} pcre2 {use_pcre2}");
        }
    }
}

#[test]
fn the_own_syntax_sees_the_text_of_each_line_as_ripgrep_does_whatever_ends_the_line() {
    // The text of a line ends before its LF or CR LF, or a CR that ends the file: \z and (?-m)$
    // stand there, \A and (?-m)^ at its start, as `rg --crlf` puts them in a file of CR LF lines.
    let bytes = b"xabc\nabcx\r\nfoo abc\r\n12\nab\r\r\n\xffabc\na1\nabc\r".to_vec();
    let file = TempFile::new(&bytes);
    for (pattern, lines) in [
        (r"abc\z", vec![1u64, 3, 6, 8]),
        (r"c\z", vec![1, 3, 6, 8]),
        (r"\pN+\z", vec![4, 7]),
        (r"(?-m)abc$", vec![1, 3, 6, 8]),
        (r"abc$", vec![1, 3, 6, 8]),
        (r"(?m)\d$", vec![4, 7]),
        (r"\Aabc", vec![2, 8]),
        (r"(?-m)^ab", vec![2, 5, 8]),
        (r"(?m)^\d", vec![4]),
        (r"\A\w+\z", vec![1, 2, 4, 7, 8]),
    ] {
        for numbers in [true, false] {
            for map in [Mapping::Always, Mapping::Never] {
                let (found, _) = search_lines(pattern, None, file.path(), false, numbers, map, &never(), None).unwrap();
                let starts: Vec<u64> = found.hits().chunks(2).map(|hit| hit[0]).collect();
                let (expected, _) = oracle(&bytes, |_| true);
                let expected: Vec<u64> = lines.iter().map(|&n| expected[2 * (n as usize - 1)]).collect();
                assert_eq!(starts, expected, "{pattern} numbers {numbers} {map:?}");
                if numbers {
                    assert_eq!(found.numbers, lines, "{pattern} {map:?}");
                }
            }
        }
    }
}

#[test]
fn the_cr_of_a_cr_lf_is_no_part_of_a_line_in_the_own_syntax_on_any_path() {
    // A search of the whole slice for a pattern with no literal to look for would see \B between
    // the CR and the LF of every CR LF line and no \b after $ there, and the regex crate misses \b^
    // after the first line; each line is its text, as rg --crlf reads a line on its own. The same
    // lines ended by LF and by CR LF.
    let lines: [&[u8]; 6] = [b"a", b"a b", b" ", b"ab", b"x1", b"--"];
    let mut bytes = Vec::new();
    for end in [&b"\n"[..], b"\r\n"] {
        for line in lines {
            bytes.extend_from_slice(line);
            bytes.extend_from_slice(end);
        }
    }
    let file = TempFile::new(&bytes);
    for (pattern, hits) in [
        (r"\B", vec![3u64, 4, 5, 6]),
        (r"\B$", vec![3, 6]),
        (r"\w$", vec![1, 2, 4, 5]),
        (r"(?-u:\B)", vec![3, 4, 5, 6]),
        (r"$\b", vec![1, 2, 4, 5]),
        (r"\b^a", vec![1, 2, 4]),
        (r"^\b^", vec![1, 2, 4, 5]),
        (r"a$|\b^x", vec![1, 5]),
    ] {
        let expected: Vec<u64> = hits.iter().chain(hits.iter().map(|n| n + 6).collect::<Vec<_>>().iter()).copied().collect();
        for map in [Mapping::Always, Mapping::Never] {
            let (found, _) = search_lines(pattern, None, file.path(), false, true, map, &never(), None).unwrap();
            assert_eq!(found.numbers, expected, "{pattern} {map:?}");
        }
    }
}

#[test]
fn the_own_syntax_matcher_is_known_to_look_for_literals_first_or_not() {
    // Only grep-regex's Debug form tells; a pattern that quotes it is no trap.
    for (pattern, literals) in [
        ("ERROR$", true),
        (r"^\d+ms", true),
        (r"took=\d+ms$", true),
        ("ERROR", false),
        (r"^\d", false),
        (r"\w+$", false),
        ("x, fast_line_regex: None, non_matching_bytes: $", true),
    ] {
        let matcher = grep_regex::RegexMatcherBuilder::new().multi_line(true).line_terminator(Some(b'\n')).crlf(true).build(pattern).unwrap();
        assert_eq!(looks_for_literals_first(&matcher), literals, "{pattern}");
    }
}

#[test]
fn a_text_that_ends_in_a_cr_holds_a_match_at_its_end_in_the_own_syntax() {
    // Lines ended by CR CR LF: their text ends in a CR, and a match of \z comes right after it,
    // which the crates' CR LF rule would cut to end before its start. Each line matches \z.
    let bytes = b"x\r\r\nab\r\r\n\r\r\nplain\nlast\r\r".to_vec();
    let file = TempFile::new(&bytes);
    for (pattern, lines) in [(r"\z", vec![1u64, 2, 3, 4, 5]), (r"(?-m:$)", vec![1, 2, 3, 4, 5]), (r"x*\z", vec![1, 2, 3, 4, 5]), (r"b\z", vec![]), (r"n\z", vec![4])] {
        for numbers in [true, false] {
            let (found, outcome) = search_lines(pattern, None, file.path(), false, numbers, Mapping::Never, &never(), None).unwrap();
            assert_eq!(outcome, Outcome::Done);
            assert_eq!(found.unsearched, Unsearched::default(), "{pattern}");
            let (all, _) = oracle(&bytes, |_| true);
            let expected: Vec<u64> = lines.iter().map(|&n| all[2 * (n as usize - 1)]).collect();
            assert_eq!(found.hits().chunks(2).map(|hit| hit[0]).collect::<Vec<u64>>(), expected, "{pattern} numbers {numbers}");
        }
    }
}

#[test]
fn a_line_ends_before_its_lf_and_the_one_cr_before_it() {
    // Only the CR right before the LF, or the one that ends the file, is no part of the line: a
    // line ended by CR CR LF has a text that ends in a CR. Nothing of the own syntax matches a CR,
    // and `$` stands at the text's end, after it, as in PCRE2's mode, where the CR is a character.
    // Lines: "abc\r", "abc", "abc", "\r", "x\ry\r", and the last "abc\r" before the file's CR.
    let bytes = b"abc\r\r\nabc\r\nabc\n\r\r\nx\ry\r\r\nabc\r\r";
    let file = TempFile::new(bytes);
    let (all, _) = oracle(bytes, |_| true);
    for (pattern, pcre2, lines) in [
        ("c$", false, vec![2u64, 3]),
        (r"\S$", false, vec![2, 3]),
        ("y$", false, vec![]),
        ("^$", false, vec![]),
        (r"\B$", false, vec![1, 4, 5, 6]),
        ("$", false, vec![1, 2, 3, 4, 5, 6]),
        ("c$", true, vec![2, 3]),
        (r"\s$", true, vec![1, 4, 5, 6]),
        (r"c\r$", true, vec![1, 6]),
        ("^$", true, vec![]),
        ("$", true, vec![1, 2, 3, 4, 5, 6]),
    ] {
        let expected: Vec<u64> = lines.iter().flat_map(|&n| all[2 * (n as usize - 1)..2 * n as usize].to_vec()).collect();
        for numbers in [true, false] {
            for map in [Mapping::Always, Mapping::Never] {
                let (found, _) = search_lines(pattern, None, file.path(), pcre2, numbers, map, &never(), None).unwrap();
                assert_eq!(found.hits(), expected, "{pattern:?} pcre2 {pcre2} numbers {numbers} {map:?}");
                if numbers {
                    assert_eq!(found.numbers, lines, "{pattern:?} pcre2 {pcre2} {map:?}");
                }
            }
        }
    }
}

#[test]
fn the_own_syntax_takes_cr_lf_for_the_line_end_as_rg_crlf_does() {
    // A CR or an LF in a pattern of the own syntax is refused, no class matches a CR inside a line,
    // and `$` stands before the CR LF that ends one, whether the searcher matches each line on its
    // own or searches the whole slice first.
    let bytes = b"x\ry\r\nab\r\nx y\nab\nx\ry";
    let file = TempFile::new(bytes);
    for (pattern, lines) in [
        (r"x\sy", vec![3u64]),
        (r"x.y", vec![3]),
        (r"(?s)x.y", vec![3]),
        (r"x[^a]y", vec![3]),
        (r"x\Wy", vec![3]),
        (r"(?-u:x[\x00-\xff]y)", vec![3]),
        (r"[a-z]\s", vec![3]),
        ("b$", vec![2, 4]),
        (r"\w$", vec![1, 2, 3, 4, 5]),
    ] {
        for map in [Mapping::Always, Mapping::Never] {
            let (found, _) = search_lines(pattern, None, file.path(), false, true, map, &never(), None).unwrap();
            assert_eq!(found.numbers, lines, "{pattern:?} {map:?}");
        }
    }
    for pattern in [r"\r", r"\n", r"x\x0Dy", r"[\r]", r"(?-u:\x0A)"] {
        let refused = find_lines(pattern, file.path(), false, false, &never()).err().unwrap_or_default();
        assert!(refused.contains("not allowed"), "{pattern:?}: {refused:?}");
    }
}

#[test]
fn a_text_ending_in_a_cr_that_does_not_fit_in_memory_twice_is_not_searched() {
    const MARKER: &str = "LINESEARCH_CR_MEMORY_LIMIT";
    if std::env::var_os(MARKER).is_none() {
        return rerun_in_a_child("a_text_ending_in_a_cr_that_does_not_fit_in_memory_twice_is_not_searched", MARKER, || true);
    }
    // In the child: a line of zeros ended by a CR, mapped where it lies, the own syntax's matcher
    // asked of it with room for half the line more in the address space.
    const LONG: usize = 256 << 20;
    let file = TempFile::new(b"");
    let handle = std::fs::OpenOptions::new().read(true).write(true).open(file.path()).unwrap();
    handle.set_len(LONG as u64).unwrap();
    std::os::unix::fs::FileExt::write_all_at(&handle, b"\r", LONG as u64 - 1).unwrap();
    let data = unsafe { libc::mmap(std::ptr::null_mut(), LONG, libc::PROT_READ, libc::MAP_SHARED, handle.as_raw_fd(), 0) };
    assert_ne!(data, libc::MAP_FAILED);
    let line = unsafe { std::slice::from_raw_parts(data as *const u8, LONG) };
    let matcher = LineTextMatcher::own_syntax(
        grep_regex::RegexMatcherBuilder::new().multi_line(true).line_terminator(Some(b'\n')).crlf(true).build("$").unwrap(),
    );
    let status = std::fs::read_to_string("/proc/self/status").unwrap();
    let used_kib: u64 = status.lines().find_map(|l| l.strip_prefix("VmSize:")).unwrap().trim().trim_end_matches(" kB").parse().unwrap();
    const RLIMIT_AS: i32 = 9;
    let room = (used_kib << 10) + (LONG as u64) / 2;
    assert_eq!(unsafe { setrlimit(RLIMIT_AS, &[room, room]) }, 0);
    assert_eq!(matcher.is_match(line).unwrap(), false);
    let lost = matcher.take_unsearched();
    assert_eq!(lost.first, Some((data as usize, format!("{} bytes of a line do not fit in memory", LONG + 1))));
    assert_eq!(lost.count, 1);
}

#[test]
fn a_repeat_gives_back_a_character_it_shares_with_the_item_after_it() {
    // A vertical tab or a line separator is both . and \R; a non-breaking space both \S and \h.
    let bytes = "ab\u{b}\nplain\nx\u{a0}y\ncd\u{2028}".as_bytes().to_vec();
    let file = TempFile::new(&bytes);
    for (pattern, lines) in [(r"a.+\R|c.+\R", vec![1usize, 4]), (r"\S+\h", vec![3])] {
        let (found, _) = find_lines(pattern, file.path(), true, true, &never()).unwrap();
        let numbers: Vec<usize> = found.numbers.iter().map(|&n| n as usize).collect();
        assert_eq!(numbers, lines, "{pattern}");
    }
}

#[test]
fn a_line_the_engine_fails_on_counts_as_not_matched_and_the_search_goes_on() {
    // PCRE2 gives up on (a+)+$ over forty letters a and a b at its match limit; the other lines,
    // one of them in a run that is not valid UTF-8 and one in another slice, are searched.
    let runaway = format!("{}b", "a".repeat(40));
    let mut bytes = format!("ok one\n{runaway}\nok two\n").into_bytes();
    bytes.extend_from_slice(b"\xff ok\n");
    bytes.extend_from_slice(runaway.as_bytes());
    bytes.push(b'\n');
    bytes.resize(bytes.len() + SLICE as usize, b'\n');
    bytes.extend_from_slice(format!("{runaway}\nok three\n").as_bytes());
    let file = TempFile::new(&bytes);
    let (found, outcome) = find_lines("(a+)+$|ok", file.path(), true, true, &never()).unwrap();
    assert_eq!(outcome, Outcome::Done);
    let (hits, numbers) = oracle(&bytes, |text| text.windows(2).any(|w| w == b"ok"));
    assert_eq!(found.hits(), hits);
    assert_eq!(found.numbers, numbers);
    assert_eq!(found.unsearched, Unsearched { count: 3, first: Some((7, "match limit exceeded".to_string())) });

    // The handle's entry points tell the same.
    let pattern = CString::new("(a+)+$|ok").unwrap();
    let path = CString::new(file.path().as_os_str().as_bytes()).unwrap();
    let handle = linesearch_new();
    assert_eq!(linesearch_run(handle, pattern.as_ptr(), path.as_ptr(), 1), 0);
    assert_eq!(linesearch_hit_count(handle), hits.len() as u64 / 2);
    // The parts, one per slice with hits, hold the same hits in the same order.
    let kept = found.parts.concat();
    let all = unsafe { std::slice::from_raw_parts(linesearch_hits(handle), hits.len() / 2 * HIT_WORDS) }.to_vec();
    assert_eq!(all, kept);
    assert_eq!(linesearch_part_count(handle), 2);
    let mut parts = Vec::new();
    for i in 0..linesearch_part_count(handle) {
        let mut count = 0u64;
        let part = linesearch_part(handle, i, &mut count);
        parts.extend_from_slice(unsafe { std::slice::from_raw_parts(part, HIT_WORDS * count as usize) });
    }
    assert_eq!(parts, kept);
    let mut first = 0u64;
    assert_eq!(linesearch_unsearched(handle, &mut first), 3);
    assert_eq!(first, 7);
    assert_eq!(unsafe { CStr::from_ptr(linesearch_error(handle)) }.to_str().unwrap(), "match limit exceeded");
    // A run without such a line clears them.
    let plain = CString::new("ok").unwrap();
    assert_eq!(linesearch_run(handle, plain.as_ptr(), path.as_ptr(), 1), 0);
    assert_eq!(linesearch_unsearched(handle, std::ptr::null_mut()), 0);
    assert_eq!(unsafe { CStr::from_ptr(linesearch_error(handle)) }.to_bytes(), b"");
    linesearch_free(handle);
}

#[test]
fn a_line_given_up_on_before_a_line_too_long_to_stream_is_told_once() {
    // A slice read piece by piece up to a line longer than the searcher may hold is searched again
    // whole: the lines given up on the first time are not counted twice.
    let runaway = format!("{}b", "a".repeat(40));
    let mut bytes = format!("{runaway}\nok\n").into_bytes();
    bytes.extend(std::iter::repeat(b'z').take(STREAMED_LINE + 1000));
    bytes.extend_from_slice(format!("\n{runaway}\n").as_bytes());
    let file = TempFile::new(&bytes);
    for numbers in [false, true] {
        let (found, _) = find_lines("(a+)+$|ok", file.path(), true, numbers, &never()).unwrap();
        assert_eq!(found.unsearched, Unsearched { count: 2, first: Some((0, "match limit exceeded".to_string())) }, "numbers {numbers}");
        assert_eq!(found.hits(), vec![42, 2], "numbers {numbers}");
    }
}

/// The hits `find_lines_each` hands over, put in file order by their slices, as offset and length
/// pairs.
fn handed_over(pattern: &str, path: &Path, pcre2: bool) -> (Vec<u64>, Outcome) {
    let slices = Mutex::new(std::collections::BTreeMap::new());
    let (found, outcome) = find_lines_each(pattern, path, pcre2, &never(), &|slice, count, hits: &[u64]| {
        assert!(slice < count);
        assert!(slices.lock().unwrap().insert(slice, hits.to_vec()).is_none(), "slice {} twice", slice);
        true
    })
    .unwrap();
    assert!(found.parts.is_empty());
    (slices.into_inner().unwrap().into_values().flatten().collect(), outcome)
}

#[test]
fn hits_handed_over_slice_by_slice_are_the_hits_kept_and_the_lines_of_the_file() {
    // Over several slices: lines across the slice edges, CR LF and LF ends, a line that is not
    // UTF-8, a slice with no hit, lines longer than a slice that a searcher reading piece by piece
    // holds and one longer than it holds, and a last line that ends in a CR.
    let mut bytes = Vec::new();
    let mut line = 0u64;
    while (bytes.len() as u64) < 7 * SLICE + 100 {
        let in_quiet = bytes.len() as u64 / SLICE == 2;
        if line == 50000 || line == 70000 {
            bytes.extend(std::iter::repeat(b'z').take(if line == 50000 { 3 << 20 } else { STREAMED_LINE + 1000 }));
        }
        let text = if line % 5 == 0 && !in_quiet { format!("hit {}", line) } else { format!("plain line {}", line) };
        bytes.extend_from_slice(text.as_bytes());
        if line == 40000 {
            bytes.extend_from_slice(b" \xff\xfe hit");
        }
        bytes.extend_from_slice(if line % 2 == 0 { b"\r\n" } else { b"\n" });
        line += 1;
    }
    bytes.extend_from_slice(b"last hit\r");
    let file = TempFile::new(&bytes);
    let (expected, _) = oracle(&bytes, |text| text.ends_with(b"hit") || text.windows(4).any(|w| w == b"hit "));
    for (pattern, pcre2) in [("hit( \\d+)?$", false), ("hit( \\d+)?$", true), ("(x)?hit", false), ("^nothing$", true)] {
        let (kept, _) = find_lines(pattern, file.path(), pcre2, false, &never()).unwrap();
        let (handed, outcome) = handed_over(pattern, file.path(), pcre2);
        assert_eq!(outcome, Outcome::Done);
        assert_eq!(handed.len(), kept.hits().len(), "{} pcre2 {}", pattern, pcre2);
        assert!(handed == kept.hits(), "{} pcre2 {}", pattern, pcre2);
        if pattern == "^nothing$" {
            assert!(handed.is_empty());
        } else {
            assert_eq!(handed.len(), expected.len(), "{} pcre2 {}", pattern, pcre2);
            assert!(handed == expected, "{} pcre2 {}", pattern, pcre2);
        }
    }
}

extern "C" fn take_hits(context: *mut std::ffi::c_void, slice: u64, _slices: u64, hits: *const u64, count: u64) -> i32 {
    let seen = unsafe { &*(context as *const Mutex<Vec<(u64, Vec<u64>)>>) };
    let hits = unsafe { std::slice::from_raw_parts(hits, HIT_WORDS * count as usize) };
    let mut seen = seen.lock().unwrap();
    seen.push((slice, hits.to_vec()));
    // The second call asks for no more.
    (seen.len() >= 2) as i32
}

#[test]
fn the_hand_over_entry_point_gives_each_slice_once_and_a_refusal_stops_the_run() {
    let bytes: Vec<u8> = b"x ERROR\nplain\n".iter().copied().cycle().take((3 * SLICE) as usize).collect();
    let file = TempFile::new(&bytes);
    let path = CString::new(file.path().as_os_str().as_bytes()).unwrap();
    let pattern = CString::new("ERROR").unwrap();
    let search = linesearch_new();
    // One slice with hits: no refusal, every hit, and the kept hits stay empty.
    let small = TempFile::new(b"a ERROR\nb\nERROR c");
    let small_path = CString::new(small.path().as_os_str().as_bytes()).unwrap();
    let seen: Mutex<Vec<(u64, Vec<u64>)>> = Mutex::new(Vec::new());
    let context = &seen as *const _ as *mut std::ffi::c_void;
    assert_eq!(linesearch_run_each(search, pattern.as_ptr(), small_path.as_ptr(), 0, Some(take_hits), context), 0);
    assert_eq!(*seen.lock().unwrap(), vec![(0, vec![0, 7, 10, 7])]);
    assert_eq!(linesearch_hit_count(search), 0);
    // Three slices: the refusal at the second ends the run as a cancel does.
    seen.lock().unwrap().clear();
    let status = linesearch_run_each(search, pattern.as_ptr(), path.as_ptr(), 0, Some(take_hits), context);
    let calls = seen.lock().unwrap().len();
    if workers() == 1 {
        assert_eq!(status, 2);
        assert_eq!(calls, 2);
    } else {
        // Threads already inside a slice finish it.
        assert!(status == 2 && calls >= 2, "status {} after {} calls", status, calls);
    }
    // Without a callback it is the plain run.
    assert_eq!(linesearch_run_each(search, pattern.as_ptr(), small_path.as_ptr(), 0, None, std::ptr::null_mut()), 0);
    assert_eq!(linesearch_hit_count(search), 2);
    linesearch_free(search);
}
