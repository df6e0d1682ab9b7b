//! Line search for Skelvane: finds the lines of one file that match one pattern with ripgrep's
//! searcher and hands them out through a small C interface that holds one result set at a time.

use std::ffi::CStr;
use std::os::raw::c_char;
use std::sync::atomic::{AtomicBool, Ordering};
use std::sync::Mutex;

use grep_matcher::Matcher;
use grep_matcher::LineTerminator;
use grep_searcher::{BinaryDetection, MmapChoice, Searcher, SearcherBuilder, Sink, SinkError, SinkMatch};

struct Hit {
    // The 1-based line number, or the byte offset of the line's start when line numbers are off.
    line: i64,
    start: usize,
    len: usize,
}

#[derive(Default)]
struct Results {
    // Every hit's text followed by a NUL, so the C side can take it as a string.
    text: Vec<u8>,
    hits: Vec<Hit>,
    next: usize,
    error: Vec<u8>,
    cancelled: bool,
}

static RESULTS: Mutex<Option<Results>> = Mutex::new(None);
static CANCEL: AtomicBool = AtomicBool::new(false);

fn results() -> std::sync::MutexGuard<'static, Option<Results>> {
    RESULTS.lock().unwrap_or_else(|poisoned| poisoned.into_inner())
}

#[derive(Debug)]
struct SearchError(String);

impl SinkError for SearchError {
    fn error_message<T: std::fmt::Display>(message: T) -> Self {
        SearchError(message.to_string())
    }
}

struct Collect<'a> {
    out: &'a mut Results,
    line_numbers: bool,
}

impl Sink for Collect<'_> {
    type Error = SearchError;

    fn matched(&mut self, _searcher: &Searcher, mat: &SinkMatch<'_>) -> Result<bool, SearchError> {
        let mut line = mat.line_number().unwrap_or(0) as i64;
        let mut offset = mat.absolute_byte_offset() as i64;
        for raw in mat.lines() {
            let mut bytes = raw;
            if let Some(rest) = bytes.strip_suffix(b"\n") {
                bytes = rest;
                if let Some(rest) = bytes.strip_suffix(b"\r") {
                    bytes = rest;
                }
            }
            let start = self.out.text.len();
            self.out.text.extend_from_slice(bytes);
            self.out.text.push(0);
            let key = if self.line_numbers { line } else { offset };
            self.out.hits.push(Hit { line: key, start, len: bytes.len() });
            line += 1;
            offset += raw.len() as i64;
        }
        Ok(!CANCEL.load(Ordering::Relaxed))
    }
}

fn searcher(line_numbers: bool) -> Searcher {
    SearcherBuilder::new()
        .line_terminator(LineTerminator::crlf())
        .line_number(line_numbers)
        .binary_detection(BinaryDetection::none())
        .encoding(None)
        .bom_sniffing(false)
        // A memory map reads the file at memory speed; cancel then takes effect at the next hit
        // or at the end of the file.
        .memory_map(unsafe { MmapChoice::auto() })
        .build()
}

// Files at least this large are split at line boundaries and searched on several threads.
const PARALLEL_BYTES: u64 = 64 << 20;

fn run<M, B>(build: B, path: &str, line_numbers: bool, out: &mut Results) -> Result<(), String>
where
    M: Matcher,
    B: Fn() -> Result<M, String> + Sync,
{
    let file = std::fs::File::open(path).map_err(|e| format!("{}: {}", path, e))?;
    let size = file.metadata().map_err(|e| format!("{}: {}", path, e))?.len();
    let matcher = build()?;
    let threads = std::thread::available_parallelism().map_or(1, |n| n.get() / 2).clamp(1, 8);
    if size < PARALLEL_BYTES || threads < 2 {
        let mut sink = Collect { out, line_numbers };
        return searcher(line_numbers).search_file(&matcher, &file, &mut sink).map_err(|e| e.0);
    }
    let map = unsafe { memmap2::Mmap::map(&file) }.map_err(|e| format!("{}: {}", path, e))?;
    let bytes: &[u8] = &map;
    let mut bounds = vec![0usize];
    for part in 1..threads {
        let from = (bytes.len() / threads * part).max(*bounds.last().unwrap());
        let cut = bytes[from..].iter().position(|&b| b == b'\n').map_or(bytes.len(), |i| from + i + 1);
        bounds.push(cut);
    }
    bounds.push(bytes.len());
    let parts: Vec<Result<(Results, i64), String>> = std::thread::scope(|scope| {
        let handles: Vec<_> = bounds
            .windows(2)
            .map(|range| {
                let (from, to) = (range[0], range[1]);
                let build = &build;
                scope.spawn(move || -> Result<(Results, i64), String> {
                    let matcher = build()?;
                    let slice = &bytes[from..to];
                    let mut part = Results::default();
                    let mut sink = Collect { out: &mut part, line_numbers };
                    searcher(line_numbers).search_slice(&matcher, slice, &mut sink).map_err(|e| e.0)?;
                    let lines = if line_numbers { slice.iter().filter(|&&b| b == b'\n').count() as i64 } else { 0 };
                    Ok((part, lines))
                })
            })
            .collect();
        handles.into_iter().map(|h| h.join().unwrap_or_else(|_| Err("a search thread failed".into()))).collect()
    });
    // Hand the parts over in file order, with line numbers (or offsets) made absolute.
    let mut line_base = 0i64;
    for (part, from) in parts.into_iter().zip(bounds.iter()) {
        let (part, lines) = part?;
        let text_base = out.text.len();
        out.text.extend_from_slice(&part.text);
        for hit in part.hits {
            let line = if line_numbers { hit.line + line_base } else { hit.line + *from as i64 };
            out.hits.push(Hit { line, start: hit.start + text_base, len: hit.len });
        }
        line_base += lines;
    }
    Ok(())
}

fn rust_regex(pattern: &str, path: &str, line_numbers: bool, out: &mut Results) -> Result<(), String> {
    let build = || {
        grep_regex::RegexMatcherBuilder::new()
            .line_terminator(Some(b'\n'))
            .crlf(true)
            .build(pattern)
            .map_err(|e| e.to_string())
    };
    run(build, path, line_numbers, out)
}

fn pcre2_regex(pattern: &str, path: &str, utf: bool, line_numbers: bool, out: &mut Results) -> Result<(), String> {
    let build = || {
        grep_pcre2::RegexMatcherBuilder::new()
            .multi_line(true)
            .crlf(true)
            .utf(utf)
            .ucp(utf)
            .jit_if_available(true)
            .build(pattern)
            .map_err(|e| e.to_string())
    };
    run(build, path, line_numbers, out)
}

fn c_text<'a>(ptr: *const c_char) -> Option<&'a str> {
    if ptr.is_null() {
        return None;
    }
    unsafe { CStr::from_ptr(ptr) }.to_str().ok()
}

/// Searches the file for the pattern; 0 when the hits are ready, 1 for a bad pattern or an
/// unreadable file (see `last_error`), 2 when cancelled.
#[no_mangle]
pub extern "C" fn search(pattern: *const c_char, path: *const c_char, use_pcre2: u8) -> i64 {
    search_ex(pattern, path, use_pcre2, 1)
}

/// As `search`; with `line_numbers` 0 each hit reports the byte offset of its line's start in
/// place of its line number, which spares counting the lines of the whole file.
#[no_mangle]
pub extern "C" fn search_ex(pattern: *const c_char, path: *const c_char, use_pcre2: u8, line_numbers: u8) -> i64 {
    let numbered = line_numbers != 0;
    CANCEL.store(false, Ordering::Relaxed);
    let mut out = Results::default();
    let status = match (c_text(pattern), c_text(path)) {
        (Some(pattern), Some(path)) => {
            let outcome = if use_pcre2 != 0 {
                pcre2_regex(pattern, path, true, numbered, &mut out).or_else(|error| {
                    // Invalid UTF-8 in the file stops a UTF search; search the bytes instead.
                    if error.contains("UTF") && !CANCEL.load(Ordering::Relaxed) {
                        out = Results::default();
                        pcre2_regex(pattern, path, false, numbered, &mut out)
                    } else {
                        Err(error)
                    }
                })
            } else {
                rust_regex(pattern, path, numbered, &mut out)
            };
            match outcome {
                Ok(()) if CANCEL.load(Ordering::Relaxed) => 2,
                Ok(()) => 0,
                Err(_) if CANCEL.load(Ordering::Relaxed) => 2,
                Err(error) => {
                    out.hits.clear();
                    out.text.clear();
                    out.error = error.into_bytes();
                    1
                }
            }
        }
        _ => {
            out.error = b"the pattern or the path is not valid UTF-8".to_vec();
            1
        }
    };
    if status == 2 {
        out.hits.clear();
        out.text.clear();
        out.cancelled = true;
        out.error = b"the search was cancelled".to_vec();
    }
    out.error.push(0);
    *results() = Some(out);
    status
}

/// Starts handing out the hits from the first again.
#[no_mangle]
pub extern "C" fn reset_results() {
    if let Some(out) = results().as_mut() {
        out.next = 0;
    }
}

#[no_mangle]
pub extern "C" fn get_number_of_results() -> i32 {
    results().as_ref().map_or(0, |out| out.hits.len().min(i32::MAX as usize) as i32)
}

fn next_hit(line: &mut i64, len: &mut u64) -> *const c_char {
    let mut guard = results();
    match guard.as_mut() {
        Some(out) if out.next < out.hits.len() => {
            let hit = &out.hits[out.next];
            out.next += 1;
            *line = hit.line;
            *len = hit.len as u64;
            // The text stays where it is until free_results.
            out.text[hit.start..].as_ptr() as *const c_char
        }
        _ => {
            *line = -1;
            *len = 0;
            b"\0".as_ptr() as *const c_char
        }
    }
}

/// The next hit's text; its 1-based line number goes to `line_number`, -1 after the last hit.
#[no_mangle]
pub extern "C" fn get_next_result(line_number: *mut i32) -> *const c_char {
    let (mut line, mut len) = (0i64, 0u64);
    let text = next_hit(&mut line, &mut len);
    if !line_number.is_null() {
        unsafe { *line_number = line.clamp(-1, i32::MAX as i64) as i32 };
    }
    text
}

/// As `get_next_result`, with a 64-bit line number and the text's length in bytes (the text
/// may hold NUL bytes).
#[no_mangle]
pub extern "C" fn get_next_result_ex(line_number: *mut i64, length: *mut u64) -> *const c_char {
    let (mut line, mut len) = (0i64, 0u64);
    let text = next_hit(&mut line, &mut len);
    unsafe {
        if !line_number.is_null() {
            *line_number = line;
        }
        if !length.is_null() {
            *length = len;
        }
    }
    text
}

#[no_mangle]
pub extern "C" fn free_results() {
    *results() = None;
}

/// Asks the running search to stop; it returns status 2.
#[no_mangle]
pub extern "C" fn cancel_search() {
    CANCEL.store(true, Ordering::Relaxed);
}

/// Non-zero when the last search was cancelled.
#[no_mangle]
pub extern "C" fn was_cancelled() -> i32 {
    results().as_ref().map_or(0, |out| out.cancelled as i32)
}

/// The message of the last failed search, or an empty text; valid until the next search.
#[no_mangle]
pub extern "C" fn last_error() -> *const c_char {
    match results().as_ref() {
        Some(out) if !out.error.is_empty() => out.error.as_ptr() as *const c_char,
        _ => b"\0".as_ptr() as *const c_char,
    }
}
