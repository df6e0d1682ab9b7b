//! Entry points: the C interface, search handles and the plain calls of the first interface.

use std::ffi::{CStr, OsStr};
use std::fs::File;
use std::os::raw::c_char;
use std::os::unix::ffi::OsStrExt;
use std::path::Path;
use std::sync::atomic::{AtomicBool, Ordering};
use std::sync::Mutex;

use crate::fault_guard::{use_host_guard, GuardMapping, MappingFaulted, UnguardMapping};
use crate::pcre2_lines::Plan as Pcre2Plan;
use crate::search::{panic_text, search_lines, Each, Mapping, Outcome, Unsearched, HIT_WORDS};
use crate::slices::read_at;

// The entry points catch a panic, which must not unwind into the caller: a build that aborts on one
// could not.
#[cfg(panic = "abort")]
compile_error!("the entry points catch panics: build the library with panic = \"unwind\"");

/// Runs the work of an entry point; a panic in it, on any of its threads, comes back as the error
/// it reports instead of leaving the library.
fn guarded<T>(work: impl FnOnce() -> T) -> Result<T, String> {
    std::panic::catch_unwind(std::panic::AssertUnwindSafe(|| {
        #[cfg(test)]
        if PANIC_NEXT_ENTRY.with(|next| next.replace(false)) {
            panic!("a panic for the test");
        }
        work()
    }))
    .map_err(|payload| panic_text(&*payload))
}

#[cfg(test)]
thread_local! {
    /// Makes the next entry point called on this thread panic inside its guard.
    pub(crate) static PANIC_NEXT_ENTRY: std::cell::Cell<bool> = const { std::cell::Cell::new(false) };
}

/// The empty text the entry points give where they have none.
const NO_TEXT: *const c_char = b"\0".as_ptr() as *const c_char;

fn c_text<'a>(ptr: *const c_char) -> Option<&'a str> {
    if ptr.is_null() {
        return None;
    }
    unsafe { CStr::from_ptr(ptr) }.to_str().ok()
}

/// A path is the system's bytes, UTF-8 or not.
fn c_path<'a>(ptr: *const c_char) -> Option<&'a Path> {
    if ptr.is_null() {
        return None;
    }
    Some(Path::new(OsStr::from_bytes(unsafe { CStr::from_ptr(ptr) }.to_bytes())))
}

/// One search: its stop flag, and its hits or its error once it has run.
pub struct LineSearch {
    cancel: AtomicBool,
    state: Mutex<State>,
    pcre2_plan: Mutex<Option<Pcre2Plan>>,
}

#[derive(Default)]
struct State {
    // Offset and length of each hit, in file order, a part per slice; and all in one list
    // once a caller asks for that.
    parts: Vec<Vec<u64>>,
    hits: Option<Vec<u64>>,
    error: Vec<u8>,
    unsearched: u64,
    first_unsearched: u64,
}

/// Hands the library the host's fault guard, to guard the windows it maps from then on instead of
/// a handler of its own; call it before the first search. 1 when the library uses it (the first
/// host's; another host's is refused), 0 otherwise.
#[no_mangle]
pub extern "C" fn linesearch_use_fault_guard(
    guard: Option<GuardMapping>,
    faulted: Option<MappingFaulted>,
    unguard: Option<UnguardMapping>,
) -> i32 {
    guarded(|| {
        let (Some(guard), Some(faulted), Some(unguard)) = (guard, faulted, unguard) else { return 0 };
        use_host_guard(guard, faulted, unguard) as i32
    })
    .unwrap_or(0)
}

/// A new search handle, null when there is none; free it with `linesearch_free`.
#[no_mangle]
pub extern "C" fn linesearch_new() -> *mut LineSearch {
    guarded(|| {
        Box::into_raw(Box::new(LineSearch { cancel: AtomicBool::new(false), state: Mutex::new(State::default()), pcre2_plan: Mutex::new(None) }))
    })
    .unwrap_or(std::ptr::null_mut())
}

/// The plan the next plain `search` takes, where the host gave one.
static PLAIN_PLAN: Mutex<Option<Pcre2Plan>> = Mutex::new(None);

/// Tells the runs in PCRE2's mode how the program that loaded the library compiles and matches the
/// pattern, its plan of it, taken whole (see `pcre2_lines::Plan`): `jit`, the text its JIT
/// compiles in the pattern's place, meaning the same (null: the interpreter alone runs the
/// pattern); `compile_options`, every option the pattern is compiled with; `match_options`, those
/// every match of the JIT code is given; `dot_star_tied`, 1 where a leading .* ties the code's
/// starts to the line's start; `jit_stack_first` and `jit_stack_largest`, the JIT stack's sizes.
/// `handle`: the handle whose runs take the plan, or null for the next plain `search`. 0 when taken.
#[no_mangle]
pub extern "C" fn linesearch_set_pcre2_plan(
    handle: *const LineSearch,
    jit: *const c_char,
    compile_options: u32,
    match_options: u32,
    dot_star_tied: u8,
    jit_stack_first: u64,
    jit_stack_largest: u64,
) -> i32 {
    guarded(|| {
        let jit = if jit.is_null() {
            None
        } else {
            match c_text(jit) {
                Some(text) => Some(text.to_string()),
                None => return 1,
            }
        };
        let plan = Pcre2Plan { jit, compile_options, match_options, dot_star_tied: dot_star_tied != 0, jit_stack: (jit_stack_first as usize, jit_stack_largest as usize) };
        let target = match unsafe { handle.as_ref() } {
            Some(search) => &search.pcre2_plan,
            None => &PLAIN_PLAN,
        };
        *target.lock().unwrap_or_else(|p| p.into_inner()) = Some(plan);
        0
    })
    .unwrap_or(1)
}

/// Runs the search; 0 when the hits are ready, 1 for a bad pattern, an unreadable file or a fault
/// of the library (see `linesearch_error`), 2 when it was stopped. A stop asked for before the run
/// is kept.
#[no_mangle]
pub extern "C" fn linesearch_run(handle: *const LineSearch, pattern: *const c_char, path: *const c_char, use_pcre2: u8) -> i64 {
    run(handle, pattern, path, use_pcre2, None)
}

/// Receives the hits of one slice of the file on the library's thread that searched it, several
/// threads at once, slices in no order: the context given to `linesearch_run_each`, the slice's
/// place in file order, the number of slices, and its hits as `count` pairs of line offset and text
/// length, valid during the call only. Returns 0 to go on; anything else stops the search.
pub type EachHits = extern "C" fn(context: *mut std::ffi::c_void, slice: u64, slices: u64, hits: *const u64, count: u64) -> i32;

/// As `linesearch_run`, handing the hits of each slice of the file to `each` as soon as the slice is
/// searched, instead of keeping them: the hit entry points give none after it. A stop asked for by
/// `each` ends the run as a cancel does (status 2).
#[no_mangle]
pub extern "C" fn linesearch_run_each(
    handle: *const LineSearch,
    pattern: *const c_char,
    path: *const c_char,
    use_pcre2: u8,
    each: Option<EachHits>,
    context: *mut std::ffi::c_void,
) -> i64 {
    // `run` guards the rest.
    let Some(each) = each else { return run(handle, pattern, path, use_pcre2, None) };
    // The context is the caller's, for its callback alone; the library only passes it back.
    let context = context as usize;
    let give = move |slice: usize, slices: usize, hits: &[u64]| {
        each(context as *mut std::ffi::c_void, slice as u64, slices as u64, hits.as_ptr(), (hits.len() / HIT_WORDS) as u64) == 0
    };
    run(handle, pattern, path, use_pcre2, Some(&give))
}

/// A run of the handle: its outcome, a panic in it as its error, written to the handle.
fn run(handle: *const LineSearch, pattern: *const c_char, path: *const c_char, use_pcre2: u8, each: Option<&Each<'_>>) -> i64 {
    let Some(search) = (unsafe { handle.as_ref() }) else { return 1 };
    let mut unsearched = Unsearched::default();
    let outcome = guarded(|| {
        let plan = search.pcre2_plan.lock().unwrap_or_else(|p| p.into_inner()).clone();
        match (c_text(pattern), c_path(path)) {
            (Some(pattern), Some(path)) => search_lines(pattern, plan.as_ref(), path, use_pcre2 != 0, false, Mapping::OneThread, &search.cancel, each),
            _ => Err("the pattern is not valid UTF-8".to_string()),
        }
    });
    let (status, hits, error) = match outcome {
        Ok(Ok((_, Outcome::Cancelled))) => (2, Vec::new(), b"the search was cancelled".to_vec()),
        Ok(Ok((found, Outcome::Done))) => {
            unsearched = found.unsearched;
            let error = unsearched.first.as_ref().map_or(Vec::new(), |(_, error)| error.clone().into_bytes());
            (0, found.parts, error)
        }
        Ok(Err(_)) if search.cancel.load(Ordering::Relaxed) => (2, Vec::new(), b"the search was cancelled".to_vec()),
        Ok(Err(error)) | Err(error) => (1, Vec::new(), error.into_bytes()),
    };
    let mut state = search.state.lock().unwrap_or_else(|p| p.into_inner());
    state.parts = hits;
    state.hits = None;
    state.error = error;
    state.error.push(0);
    state.unsearched = unsearched.count;
    state.first_unsearched = unsearched.first.map_or(0, |(at, _)| at);
    status
}

/// How many lines the last run could not search (a PCRE2 match error on the line, such as its
/// match limit): they count as not matched. The offset of the first one's line goes to
/// `first_offset`, and its error is `linesearch_error`'s text.
#[no_mangle]
pub extern "C" fn linesearch_unsearched(handle: *const LineSearch, first_offset: *mut u64) -> u64 {
    guarded(|| {
        let Some(search) = (unsafe { handle.as_ref() }) else { return 0 };
        let state = search.state.lock().unwrap_or_else(|p| p.into_inner());
        if !first_offset.is_null() {
            unsafe { *first_offset = state.first_unsearched };
        }
        state.unsearched
    })
    .unwrap_or(0)
}

/// Asks the running search of the handle to stop; safe from any thread.
#[no_mangle]
pub extern "C" fn linesearch_cancel(handle: *const LineSearch) {
    let _ = guarded(|| {
        if let Some(search) = unsafe { handle.as_ref() } {
            search.cancel.store(true, Ordering::Relaxed);
        }
    });
}

/// The number of hits of the last run.
#[no_mangle]
pub extern "C" fn linesearch_hit_count(handle: *const LineSearch) -> u64 {
    guarded(|| {
        unsafe { handle.as_ref() }
            .map_or(0, |s| s.state.lock().unwrap_or_else(|p| p.into_inner()).parts.iter().map(|p| (p.len() / HIT_WORDS) as u64).sum())
    })
    .unwrap_or(0)
}

/// The hits of the last run as pairs of line offset and text length; valid until the next run or
/// `linesearch_free`. The parts below give the same without putting them in one list.
#[no_mangle]
pub extern "C" fn linesearch_hits(handle: *const LineSearch) -> *const u64 {
    guarded(|| {
        let Some(search) = (unsafe { handle.as_ref() }) else { return std::ptr::null() };
        let mut state = search.state.lock().unwrap_or_else(|p| p.into_inner());
        if state.hits.is_none() {
            state.hits = Some(state.parts.concat());
        }
        state.hits.as_ref().map_or(std::ptr::null(), |hits| hits.as_ptr())
    })
    .unwrap_or(std::ptr::null())
}

/// How many parts the hits of the last run come in: the hits of each slice of the file that had any,
/// in file order.
#[no_mangle]
pub extern "C" fn linesearch_part_count(handle: *const LineSearch) -> u64 {
    guarded(|| unsafe { handle.as_ref() }.map_or(0, |s| s.state.lock().unwrap_or_else(|p| p.into_inner()).parts.len() as u64))
        .unwrap_or(0)
}

/// Part `index` of the last run's hits as pairs of line offset and text length, its number of hits
/// going to `count`; valid until the next run or `linesearch_free`.
#[no_mangle]
pub extern "C" fn linesearch_part(handle: *const LineSearch, index: u64, count: *mut u64) -> *const u64 {
    let (hits, in_part) = guarded(|| {
        unsafe { handle.as_ref() }.map_or((std::ptr::null(), 0), |s| {
            let state = s.state.lock().unwrap_or_else(|p| p.into_inner());
            state.parts.get(index as usize).map_or((std::ptr::null(), 0), |part| (part.as_ptr(), (part.len() / HIT_WORDS) as u64))
        })
    })
    .unwrap_or((std::ptr::null(), 0));
    if !count.is_null() {
        unsafe { *count = in_part };
    }
    hits
}

/// The message of a failed run, or of the first line a finished run could not search, or an empty
/// text; valid until the next run or `linesearch_free`.
#[no_mangle]
pub extern "C" fn linesearch_error(handle: *const LineSearch) -> *const c_char {
    guarded(|| match unsafe { handle.as_ref() } {
        Some(s) => {
            let state = s.state.lock().unwrap_or_else(|p| p.into_inner());
            if state.error.is_empty() {
                NO_TEXT
            } else {
                state.error.as_ptr() as *const c_char
            }
        }
        None => NO_TEXT,
    })
    .unwrap_or(NO_TEXT)
}

#[no_mangle]
pub extern "C" fn linesearch_free(handle: *mut LineSearch) {
    let _ = guarded(|| {
        if !handle.is_null() {
            drop(unsafe { Box::from_raw(handle) });
        }
    });
}

/// The single result set of the plain entry points: every hit's text followed by a NUL.
#[derive(Default)]
struct Results {
    text: Vec<u8>,
    // Line number, start and length of each hit's text.
    hits: Vec<(i64, usize, usize)>,
    next: usize,
    error: Vec<u8>,
}

static RESULTS: Mutex<Option<Results>> = Mutex::new(None);

fn results() -> std::sync::MutexGuard<'static, Option<Results>> {
    RESULTS.lock().unwrap_or_else(|poisoned| poisoned.into_inner())
}

/// Searches the file for the pattern; 0 when the hits are ready with their texts and 1-based line
/// numbers, 1 for a bad pattern or an unreadable file (see `last_error`). In PCRE2's mode the
/// pattern is compiled by the plan given for it (see `linesearch_set_pcre2_plan`), which this
/// search takes.
#[no_mangle]
pub extern "C" fn search(pattern: *const c_char, path: *const c_char, use_pcre2: u8) -> i64 {
    let plan = PLAIN_PLAN.lock().unwrap_or_else(|p| p.into_inner()).take();
    plain_search(pattern, path, use_pcre2 != 0, plan)
}

/// The plain search, with the host's plan of the pattern where it gave one, as the one result set.
fn plain_search(pattern: *const c_char, path: *const c_char, use_pcre2: bool, plan: Option<Pcre2Plan>) -> i64 {
    let never = AtomicBool::new(false);
    let mut out = Results::default();
    let outcome = guarded(|| match (c_text(pattern), c_path(path)) {
        (Some(pattern), Some(path)) => search_lines(pattern, plan.as_ref(), path, use_pcre2, true, Mapping::OneThread, &never, None).and_then(|(found, _)| {
            let file = File::open(path).map_err(|e| format!("{}: {}", path.display(), e))?;
            for (pair, number) in found.hits().chunks(2).zip(found.numbers.iter()) {
                let start = out.text.len();
                out.text
                    .try_reserve(pair[1] as usize + 1)
                    .map_err(|_| format!("{} bytes of hits do not fit in memory", start as u64 + pair[1]))?;
                out.text.resize(start + pair[1] as usize, 0);
                let got = read_at(&file, &mut out.text[start..], pair[0]).unwrap_or(0);
                out.text.truncate(start + got);
                out.text.push(0);
                out.hits.push((*number as i64, start, got));
            }
            Ok(())
        }),
        _ => Err("the pattern is not valid UTF-8".to_string()),
    })
    .and_then(|outcome| outcome);
    let status = match outcome {
        Ok(()) => 0,
        Err(error) => {
            out = Results { error: error.into_bytes(), ..Results::default() };
            1
        }
    };
    out.error.push(0);
    *results() = Some(out);
    status
}

/// The message of the last failed `search`, or an empty text; valid until the next search.
#[no_mangle]
pub extern "C" fn last_error() -> *const c_char {
    guarded(|| match results().as_ref() {
        Some(out) if out.error.len() > 1 => out.error.as_ptr() as *const c_char,
        _ => NO_TEXT,
    })
    .unwrap_or(NO_TEXT)
}

/// Starts handing out the hits from the first again.
#[no_mangle]
pub extern "C" fn reset_results() {
    let _ = guarded(|| {
        if let Some(out) = results().as_mut() {
            out.next = 0;
        }
    });
}

#[no_mangle]
pub extern "C" fn get_number_of_results() -> i32 {
    guarded(|| results().as_ref().map_or(0, |out| out.hits.len().min(i32::MAX as usize) as i32)).unwrap_or(0)
}

/// The next hit's number, length and text; -1, 0 and an empty text after the last.
fn next_hit() -> (i64, u64, *const c_char) {
    guarded(|| match results().as_mut() {
        Some(out) if out.next < out.hits.len() => {
            let (number, start, length) = out.hits[out.next];
            out.next += 1;
            // The text stays where it is until free_results.
            (number, length as u64, out.text[start..].as_ptr() as *const c_char)
        }
        _ => (-1, 0, NO_TEXT),
    })
    .unwrap_or((-1, 0, NO_TEXT))
}

/// The next hit's text; its 1-based line number goes to `line_number`, -1 after the last hit.
#[no_mangle]
pub extern "C" fn get_next_result(line_number: *mut i32) -> *const c_char {
    let (line, _, text) = next_hit();
    if !line_number.is_null() {
        unsafe { *line_number = line.clamp(-1, i32::MAX as i64) as i32 };
    }
    text
}

/// As `get_next_result`, with a 64-bit line number and the text's length in bytes (the text may
/// hold NUL bytes).
#[no_mangle]
pub extern "C" fn get_next_result_ex(line_number: *mut i64, length: *mut u64) -> *const c_char {
    let (line, len, text) = next_hit();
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
    let _ = guarded(|| *results() = None);
}

