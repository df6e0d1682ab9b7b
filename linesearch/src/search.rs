//! The search: a file's slices on several threads, each slice's hits as line offsets and lengths.

use std::os::unix::fs::OpenOptionsExt;
use std::path::Path;
use std::sync::atomic::{AtomicBool, AtomicUsize, Ordering};
use std::sync::Mutex;

use grep_matcher::LineTerminator;
use grep_searcher::{BinaryDetection, Searcher, SearcherBuilder, Sink, SinkError, SinkMatch};

use crate::fault_guard::{guard_faults, GuardSlot};
use crate::line_text::{text_of, LineMatcher, LineTextMatcher};
use crate::pcre2_lines::{Pcre2Lines, Plan as Pcre2Plan};
use crate::slices::{line_start_in, read_slice, Buffer, SliceReader, SLICE};
use crate::windows::map_slice;

// A search tells the lines it could not search as its matchers count them.
pub(crate) use crate::line_text::Unsearched;

/// O_NONBLOCK of Linux.
const fn libc_nonblock() -> i32 {
    0o4000
}

#[derive(Debug, PartialEq, Eq)]
pub enum Outcome {
    Done,
    Cancelled,
}

/// The error of a search a panic ended: what the panic said.
pub(crate) fn panic_text(payload: &(dyn std::any::Any + Send)) -> String {
    let said = payload
        .downcast_ref::<&str>()
        .map(|text| text.to_string())
        .or_else(|| payload.downcast_ref::<String>().cloned())
        .unwrap_or_else(|| "no message".to_string());
    format!("the line-search library failed: {said}")
}

/// The worker rule of the whole application: the CPUs this process may use, less one, at least one.
pub(crate) fn workers() -> usize {
    std::thread::available_parallelism().map_or(1, |n| n.get()).saturating_sub(1).max(1)
}

#[derive(Debug)]
struct SearchError(String);

impl SinkError for SearchError {
    fn error_message<T: std::fmt::Display>(message: T) -> Self {
        SearchError(message.to_string())
    }
}

/// Numbers per hit as they are handed over: offset, text length.
pub const HIT_WORDS: usize = 2;

/// Collects each matching line as its offset and text length, and its number when the searcher
/// counts lines.
struct Collect<'a> {
    base: u64,
    hits: &'a mut Vec<u64>,
    numbers: &'a mut Vec<u64>,
}

impl Sink for Collect<'_> {
    type Error = SearchError;

    fn matched(&mut self, _searcher: &Searcher, mat: &SinkMatch<'_>) -> Result<bool, SearchError> {
        // The searcher goes line by line (it is never asked for matches over several lines): a match
        // is one line, with its end.
        // One room check for both words.
        self.hits.extend_from_slice(&[self.base + mat.absolute_byte_offset(), text_of(mat.bytes()).len() as u64]);
        if let Some(n) = mat.line_number() {
            self.numbers.push(n);
        }
        Ok(true)
    }
}

/// A searcher of the lines of a slice, CR LF or LF ended, bytes as they are; one that holds no more
/// than `most` bytes of a line where it is given.
fn searcher(numbers: bool, most: Option<usize>) -> Searcher {
    SearcherBuilder::new()
        .line_terminator(LineTerminator::crlf())
        .line_number(numbers)
        .binary_detection(BinaryDetection::none())
        .encoding(None)
        .bom_sniffing(false)
        .heap_limit(most)
        .build()
}

/// The hits of one slice (the lines whose first byte lies in [begin, begin + SLICE)) as offset
/// and length pairs, their numbers within the slice when asked for, and the slice's line ends.
struct SliceResult {
    hits: Vec<u64>,
    numbers: Vec<u64>,
    newlines: u64,
    unsearched: Unsearched<u64>,
}

/// The hits of a whole search: offset and length in file order, a part per slice as the
/// slices found them (never copied into one list on the way), the 1-based line numbers when they
/// were asked for, and the lines that could not be searched.
#[derive(Default)]
pub struct Found {
    pub parts: Vec<Vec<u64>>,
    pub numbers: Vec<u64>,
    pub unsearched: Unsearched<u64>,
}

impl Found {
    /// Every hit's offset and length, two numbers a hit in one list.
    pub fn hits(&self) -> Vec<u64> {
        self.parts.concat()
    }
}

/// Takes the hits of one slice of the file (its place among the slices, how many slices there are,
/// its hits as offset and length) on the thread that searched it, while the search goes on;
/// false asks for no more.
pub type Each<'a> = dyn Fn(usize, usize, &[u64]) -> bool + Sync + 'a;

/// The slice's own offsets of the lines a matcher gave up on in it.
fn unsearched_in(part: &[u8], base: u64, lost: Unsearched<usize>) -> Unsearched<u64> {
    let start = part.as_ptr() as usize;
    Unsearched {
        count: lost.count,
        first: lost.first.map(|(at, error)| (base + at.saturating_sub(start).min(part.len()) as u64, error)),
    }
}

/// When a search maps its slices. Mapping and unmapping on many threads at once wait on each other
/// (they change the one memory map of the process), so only a search on one thread maps its slices;
/// the others read them, which costs less there.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
#[cfg_attr(not(test), allow(dead_code))]
pub(crate) enum Mapping {
    Never,
    OneThread,
    Always,
}

/// The message of a search whose file was cut short while it was searched.
pub const FILE_CHANGED: &str = "the file changed while it was searched";

/// The most a searcher that reads a slice piece by piece holds of one line: a longer line's slice is
/// read whole instead, where a line that does not fit in memory is an error.
pub(crate) const STREAMED_LINE: usize = if cfg!(test) { 4 << 20 } else { 64 << 20 };

/// Searches the whole file with matchers from `build`, slice after slice on several threads; the
/// stop flag is read before each slice.
#[cfg(test)]
pub(crate) fn search_file<M, B>(path: &Path, build: B, numbers: bool, map: bool, cancel: &AtomicBool) -> Result<(Found, Outcome), String>
where
    M: LineMatcher,
    B: Fn() -> Result<M, String> + Sync,
{
    search_file_with(path, build, numbers, if map { Mapping::Always } else { Mapping::Never }, cancel, None)
}

/// As `search_file`, handing each slice's hits to `each` when it is given, and mapping its slices
/// as `map` says.
fn search_file_with<M, B>(
    path: &Path,
    build: B,
    numbers: bool,
    map: Mapping,
    cancel: &AtomicBool,
    each: Option<&Each<'_>>,
) -> Result<(Found, Outcome), String>
where
    M: LineMatcher,
    B: Fn() -> Result<M, String> + Sync,
{
    // A named pipe opened for reading would wait for a writer: open without waiting, and refuse
    // anything that is not a regular file.
    let file = std::fs::OpenOptions::new()
        .read(true)
        .custom_flags(libc_nonblock())
        .open(path)
        .map_err(|e| format!("{}: {}", path.display(), e))?;
    let meta = file.metadata().map_err(|e| format!("{}: {}", path.display(), e))?;
    if !meta.is_file() {
        return Err(format!("{}: not a regular file", path.display()));
    }
    let size = meta.len();
    build()?;
    let slices = ((size + SLICE - 1) / SLICE) as usize;
    let next = AtomicUsize::new(0);
    let results: Vec<Mutex<Option<Result<SliceResult, String>>>> = (0..slices).map(|_| Mutex::new(None)).collect();
    let threads = workers().min(slices.max(1));
    // A receiver that asks for no more hits stops the search as a stop flag does.
    let refused = AtomicBool::new(false);
    // A slice that found the file cut short, or a thread that panicked, stops the others.
    let failed = AtomicBool::new(false);
    // A panic fails the search with what it said.
    let panicked: Mutex<Option<String>> = Mutex::new(None);
    let map = match map {
        Mapping::Never => false,
        Mapping::OneThread => threads == 1,
        Mapping::Always => true,
    } && guard_faults();
    let work = || {
        let matcher = match build() {
            Ok(m) => m,
            Err(_) => return,
        };
        let slot = if map { GuardSlot::take() } else { None };
        let mut buffer = Buffer::new();
        // Room for about as many hits as the last slice had: a list that grows copies itself.
        let mut expected = 0usize;
        // One searcher of each kind per thread: building one fills a line buffer of its own.
        let mut text = searcher(numbers, None);
        // Without line numbers, a slice is read a piece at a time into the searcher's own buffer.
        let mut streamed = (!numbers).then(|| searcher(false, Some(STREAMED_LINE)));
        let mut piece = Vec::new();
        // The hits of a slice handed over as it ends, in one list the thread keeps: it stays in
        // the cache and is never faulted in again.
        let mut handed: Vec<u64> = Vec::new();
        loop {
            let i = next.fetch_add(1, Ordering::Relaxed);
            if i >= slices || cancel.load(Ordering::Relaxed) || refused.load(Ordering::Relaxed) || failed.load(Ordering::Relaxed) {
                break;
            }
            let outcome = (|| -> Result<SliceResult, String> {
                let mut hits = if each.is_some() { std::mem::take(&mut handed) } else { Vec::with_capacity(expected) };
                hits.clear();
                // A mapped slice is searched where the file's pages lie, with no copy of them.
                let mapped = slot.as_ref().and_then(|slot| map_slice(&file, slot, i as u64 * SLICE, size));
                if let Some(streamed) = streamed.as_mut().filter(|_| mapped.is_none()) {
                    let begin = i as u64 * SLICE;
                    let end = (begin + SLICE).min(size);
                    let mut done = true;
                    if let Some(start) = line_start_in(&file, &mut piece, begin, end)? {
                        let reader = SliceReader::new(&file, start, end, size);
                        let mut line_numbers = Vec::new();
                        let mut sink = Collect { base: start, hits: &mut hits, numbers: &mut line_numbers };
                        // A line longer than the searcher may hold, or a line given up on, sends
                        // the slice the way below, which finds the lines given up on again.
                        let searched = streamed.search_reader(&matcher, reader, &mut sink).is_ok();
                        done = matcher.take_unsearched().count == 0 && searched;
                    }
                    if done {
                        return Ok(SliceResult { hits, numbers: Vec::new(), newlines: 0, unsearched: Unsearched::default() });
                    }
                    hits.clear();
                }
                let (part, base) = match mapped.as_ref() {
                    Some((window, lines, base)) => (&window.bytes()[lines.clone()], *base),
                    None => read_slice(&file, &mut buffer, i as u64 * SLICE, size)?,
                };
                let mut line_numbers = Vec::new();
                let mut sink = Collect { base, hits: &mut hits, numbers: &mut line_numbers };
                text.search_slice(&matcher, part, &mut sink).map_err(|e| e.0)?;
                let newlines = if numbers { part.iter().filter(|&&b| b == b'\n').count() as u64 } else { 0 };
                // Zeros stood in for what the file no longer had: nothing of the slice holds.
                if mapped.as_ref().map_or(false, |(window, _, _)| window.faulted()) {
                    failed.store(true, Ordering::Relaxed);
                    return Err(FILE_CHANGED.to_string());
                }
                let unsearched = unsearched_in(part, base, matcher.take_unsearched());
                Ok(SliceResult { hits, numbers: line_numbers, newlines, unsearched })
            })();
            // A receiver takes the hits as the slice is done, and their list serves the next slice.
            let outcome = outcome.map(|mut result| {
                expected = result.hits.len() + result.hits.len() / 8;
                if let Some(each) = each {
                    if !result.hits.is_empty() && !each(i, slices, &result.hits) {
                        refused.store(true, Ordering::Relaxed);
                    }
                    handed = std::mem::take(&mut result.hits);
                }
                result
            });
            *results[i].lock().unwrap_or_else(|p| p.into_inner()) = Some(outcome);
        }
    };
    let guarded_work = || {
        if let Err(payload) = std::panic::catch_unwind(std::panic::AssertUnwindSafe(&work)) {
            panicked.lock().unwrap_or_else(|p| p.into_inner()).get_or_insert_with(|| panic_text(&*payload));
            failed.store(true, Ordering::Relaxed);
        }
    };
    std::thread::scope(|scope| {
        // A process at its limit of threads gets fewer workers, not a panic: the calling thread is
        // always one of them.
        for _ in 1..threads {
            if std::thread::Builder::new().spawn_scoped(scope, &guarded_work).is_err() {
                break;
            }
        }
        guarded_work();
    });
    if let Some(said) = panicked.into_inner().unwrap_or_else(|p| p.into_inner()) {
        return Err(said);
    }
    if cancel.load(Ordering::Relaxed) || refused.load(Ordering::Relaxed) {
        return Ok((Found::default(), Outcome::Cancelled));
    }
    // A file cut short while it was searched, read or mapped, gives no complete result.
    if failed.load(Ordering::Relaxed) || file.metadata().map_or(true, |meta| meta.len() < size) {
        return Err(FILE_CHANGED.to_string());
    }
    let mut parts = Vec::with_capacity(slices);
    for slot in results {
        parts.push(slot.into_inner().unwrap_or_else(|p| p.into_inner()).unwrap_or_else(|| Err("a search thread failed".into()))?);
    }
    let total: usize = parts.iter().map(|p| p.hits.len()).sum();
    let mut found = Found { parts: Vec::with_capacity(parts.len()), ..Found::default() };
    if numbers {
        found.numbers.reserve(total / HIT_WORDS);
    }
    let mut lines_before = 0u64;
    for part in parts {
        if !part.hits.is_empty() {
            found.parts.push(part.hits);
        }
        found.numbers.extend(part.numbers.iter().map(|n| n + lines_before));
        lines_before += part.newlines;
        found.unsearched.count += part.unsearched.count;
        if found.unsearched.first.is_none() {
            found.unsearched.first = part.unsearched.first;
        }
    }
    Ok((found, Outcome::Done))
}

/// Searches the file for the pattern in the library's own syntax (`use_pcre2` false) or PCRE2's.
#[cfg(test)]
pub fn find_lines(
    pattern: &str,
    path: &Path,
    use_pcre2: bool,
    numbers: bool,
    cancel: &AtomicBool,
) -> Result<(Found, Outcome), String> {
    search_lines(pattern, None, path, use_pcre2, numbers, Mapping::OneThread, cancel, None)
}

/// As `find_lines`, handing each slice's hits to `each` as the slice is done instead of keeping
/// them: the result holds no hits.
#[cfg(test)]
pub fn find_lines_each(
    pattern: &str,
    path: &Path,
    use_pcre2: bool,
    cancel: &AtomicBool,
    each: &Each<'_>,
) -> Result<(Found, Outcome), String> {
    search_lines(pattern, None, path, use_pcre2, false, Mapping::OneThread, cancel, Some(each))
}

/// `map` says when the slices of the file are mapped; `plan`, how the host compiles the pattern in
/// PCRE2's mode, when it said.
pub(crate) fn search_lines(
    pattern: &str,
    plan: Option<&Pcre2Plan>,
    path: &Path,
    use_pcre2: bool,
    numbers: bool,
    map: Mapping,
    cancel: &AtomicBool,
    each: Option<&Each<'_>>,
) -> Result<(Found, Outcome), String> {
    if use_pcre2 {
        let build = || Pcre2Lines::new(pattern, plan).map(LineTextMatcher::new);
        search_file_with(path, build, numbers, map, cancel, each)
    } else {
        let build = || {
            // `^` and `$` test line edges, as in PCRE2's mode and in the application; ripgrep's
            // settings for lines that end in CR LF.
            grep_regex::RegexMatcherBuilder::new()
                .multi_line(true)
                .line_terminator(Some(b'\n'))
                .crlf(true)
                .build(pattern)
                .map(LineTextMatcher::own_syntax)
                .map_err(|e| e.to_string())
        };
        search_file_with(path, build, numbers, map, cancel, each)
    }
}

