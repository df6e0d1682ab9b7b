//! Line search for Skelvane: finds the lines of one file that match one pattern with ripgrep's
//! searcher. Each search has its own handle and stop flag; the file is searched in slices on
//! several threads, each slice mapped into memory for the time it is searched (or read, where it
//! cannot be mapped), and the stop flag is read between slices. A file cut short while it is
//! searched fails the search with `FILE_CHANGED`: a read past its new end is caught, never a fault
//! that ends the process. Hits are handed over as the byte offset of each line's start and the
//! length of its text: kept until the caller asks for them, or given to the caller's callback slice
//! by slice as each slice is done. A line the engine fails on (a PCRE2 match error such as its
//! match limit) counts as not matched: the search goes on, and the run tells how many such lines
//! there were and where the first was. The five plain entry points of the first interface (one
//! result set at a time, hits as texts with line numbers) sit on top.

use std::ffi::{CStr, OsStr};
use std::os::unix::ffi::OsStrExt;
use std::path::Path;
use std::fs::File;
use std::os::raw::c_char;
use std::os::unix::fs::{FileExt, OpenOptionsExt};

/// O_NONBLOCK of Linux.
const fn libc_nonblock() -> i32 {
    0o4000
}
use std::cell::RefCell;
use std::sync::atomic::{AtomicBool, AtomicUsize, Ordering};
use std::sync::Mutex;

use grep_matcher::{LineTerminator, Matcher};
use grep_searcher::{BinaryDetection, Searcher, SearcherBuilder, Sink, SinkError, SinkMatch};
use pcre2_lines::{Form as Pcre2Form, Pcre2Lines};

/// Bytes of the file one thread searches between two looks at the stop flag.
const SLICE: u64 = 2 << 20;
const PAGE: u64 = 4096;

#[derive(Debug, PartialEq, Eq)]
pub enum Outcome {
    Done,
    Cancelled,
}

/// The worker rule of the whole application: the CPUs this process may use, less one, at least one.
fn workers() -> usize {
    std::thread::available_parallelism().map_or(1, |n| n.get()).saturating_sub(1).max(1)
}

#[derive(Debug)]
struct SearchError(String);

impl SinkError for SearchError {
    fn error_message<T: std::fmt::Display>(message: T) -> Self {
        SearchError(message.to_string())
    }
}

/// The text of a line without its end: LF, CR LF, or a CR that ends the file.
fn text_len(line: &[u8]) -> usize {
    let mut n = line.len();
    if n > 0 && line[n - 1] == b'\n' {
        n -= 1;
    }
    if n > 0 && line[n - 1] == b'\r' {
        n -= 1;
    }
    n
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
        self.hits.extend_from_slice(&[self.base + mat.absolute_byte_offset(), text_len(mat.bytes()) as u64]);
        if let Some(n) = mat.line_number() {
            self.numbers.push(n);
        }
        Ok(true)
    }
}

fn searcher(numbers: bool) -> Searcher {
    SearcherBuilder::new()
        .line_terminator(LineTerminator::crlf())
        .line_number(numbers)
        .binary_detection(BinaryDetection::none())
        .encoding(None)
        .bom_sniffing(false)
        .build()
}

/// Memory for a slice, page-aligned so the kernel's copy out of the page cache runs at full speed.
struct Buffer {
    pages: Vec<Page>,
}

#[repr(C, align(4096))]
#[derive(Clone, Copy)]
struct Page([u8; PAGE as usize]);

impl Buffer {
    fn new() -> Buffer {
        Buffer { pages: Vec::new() }
    }

    /// Room for len bytes; a line longer than the memory left is an error, not an abort.
    fn bytes(&mut self, len: usize) -> Result<&mut [u8], String> {
        let pages = (len + PAGE as usize - 1) / PAGE as usize;
        if self.pages.len() < pages {
            self.pages
                .try_reserve_exact(pages - self.pages.len())
                .map_err(|_| format!("{} bytes of lines do not fit in memory", len))?;
            self.pages.resize(pages, Page([0; PAGE as usize]));
        }
        // Pages are plain bytes laid end to end.
        Ok(unsafe { std::slice::from_raw_parts_mut(self.pages.as_mut_ptr() as *mut u8, len) })
    }
}

/// Reads as much of [offset, offset + len) as the file has; a short count at its end.
fn read_at(file: &File, out: &mut [u8], offset: u64) -> Result<usize, String> {
    let mut done = 0;
    while done < out.len() {
        match file.read_at(&mut out[done..], offset + done as u64) {
            Ok(0) => break,
            Ok(n) => done += n,
            Err(e) if e.kind() == std::io::ErrorKind::Interrupted => {}
            Err(e) => return Err(e.to_string()),
        }
    }
    Ok(done)
}

/// The hits of one slice (the lines whose first byte lies in [begin, begin + SLICE)) as offset
/// and length pairs, their numbers within the slice when asked for, and the slice's line ends.
struct SliceResult {
    hits: Vec<u64>,
    numbers: Vec<u64>,
    newlines: u64,
    unsearched: Unsearched<u64>,
}

/// The lines a matcher gave up on: how many, and where the first one starts (an address in memory
/// while a slice is searched, an offset in the file after) with its error.
#[derive(Debug, Default, PartialEq, Eq)]
pub struct Unsearched<P> {
    pub count: u64,
    pub first: Option<(P, String)>,
}

impl<P> Unsearched<P> {
    fn add(&mut self, at: P, error: String) {
        self.count += 1;
        if self.first.is_none() {
            self.first = Some((at, error));
        }
    }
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

/// A matcher that can fail on a line without failing the search.
trait LineMatcher: Matcher {
    /// The lines given up on since the last call, by the address of their first byte.
    fn take_unsearched(&self) -> Unsearched<usize> {
        Unsearched::default()
    }
}

impl LineMatcher for grep_regex::RegexMatcher {}

/// The slice's own offsets of the lines a matcher gave up on in it.
fn unsearched_in(part: &[u8], base: u64, lost: Unsearched<usize>) -> Unsearched<u64> {
    let start = part.as_ptr() as usize;
    Unsearched {
        count: lost.count,
        first: lost.first.map(|(at, error)| (base + at.saturating_sub(start).min(part.len()) as u64, error)),
    }
}

/// Reads the lines that start in the slice and the rest of its last line; returns the part of the
/// buffer that holds them and its offset in the file.
fn read_slice<'b>(file: &File, buffer: &'b mut Buffer, begin: u64, size: u64) -> Result<(&'b [u8], u64), String> {
    let end = (begin + SLICE).min(size);
    // From the page before the slice (page-aligned, as the slice is), to see whether a line starts
    // at the slice's first byte.
    let from = begin.saturating_sub(PAGE);
    let lead = (begin - from) as usize;
    let mut limit = (end - from) as usize;
    let want = limit;
    let mut got = read_at(file, buffer.bytes(want)?, from)?;
    // A file cut short since it was measured: search what it still has.
    limit = limit.min(got);
    let start = if begin == 0 {
        0
    } else {
        // A slice inside one long line holds no line start: nothing more of that line is read.
        match buffer.bytes(got)?.get(lead - 1..limit).and_then(|part| part.iter().position(|&b| b == b'\n')) {
            Some(i) => lead + i,
            None => return Ok((&[], from)),
        }
    };
    if start >= limit {
        return Ok((&[], from));
    }
    // The last line of the slice is the one that holds its last byte; when it goes on past the
    // slice, the rest is read in reads that start small (the next slice reads those bytes again)
    // and grow with the line (up to 64 MiB, so the buffer does not outgrow the line by much), each
    // byte read and looked at once.
    let mut stop = got;
    if end < size {
        let mut scanned = limit - 1;
        let mut asked = want;
        let mut step = 16 << 10;
        loop {
            if let Some(i) = buffer.bytes(got)?[scanned..].iter().position(|&b| b == b'\n') {
                stop = scanned + i + 1;
                break;
            }
            if got < asked {
                stop = got;
                break;
            }
            scanned = got;
            asked = got + step;
            step = (step * 2).min(64 << 20);
            got += read_at(file, &mut buffer.bytes(asked)?[got..], from + got as u64)?;
        }
    }
    let bytes = &buffer.bytes(got)?[..];
    let mut part = &bytes[start..stop];
    // A CR that ends the file is a line end, as the application reads lines.
    if from + stop as u64 >= size && part.last() == Some(&b'\r') {
        part = &part[..part.len() - 1];
    }
    Ok((part, from + start as u64))
}

/// The first line start in [begin, end) of the file: the byte after the first LF from begin - 1 on.
/// Read in small pieces, as a slice inside a long line reads its own bytes only.
fn line_start_in(file: &File, piece: &mut Vec<u8>, begin: u64, end: u64) -> Result<Option<u64>, String> {
    if begin == 0 {
        return Ok((end > 0).then_some(0));
    }
    piece.resize(64 << 10, 0);
    let mut at = begin - 1;
    while at + 1 < end {
        let want = (piece.len() as u64).min(end - 1 - at) as usize;
        let got = read_at(file, &mut piece[..want], at)?;
        if let Some(i) = piece[..got].iter().position(|&b| b == b'\n') {
            return Ok(Some(at + i as u64 + 1));
        }
        if got < want {
            break;
        }
        at += got as u64;
    }
    Ok(None)
}

/// The bytes of a slice's lines for the searcher to read into its own buffer, a piece at a time
/// (the pieces stay in the cache, where a whole slice read at once would not): from a line start
/// to the end of the line that holds the slice's last byte, or to the end of the file, less a CR
/// that ends the file.
struct SliceReader<'f> {
    file: &'f File,
    pos: u64,
    // The slice's end; past it only the rest of its last line is read.
    end: u64,
    size: u64,
    done: bool,
}

impl std::io::Read for SliceReader<'_> {
    fn read(&mut self, buf: &mut [u8]) -> std::io::Result<usize> {
        if self.done || buf.is_empty() {
            return Ok(0);
        }
        // The last slice reads up to the size the file was measured at.
        let room = if self.end >= self.size { (self.size.saturating_sub(self.pos)).min(buf.len() as u64) as usize } else { buf.len() };
        let mut n = loop {
            match self.file.read_at(&mut buf[..room], self.pos) {
                Ok(n) => break n,
                Err(e) if e.kind() == std::io::ErrorKind::Interrupted => {}
                Err(e) => return Err(e),
            }
        };
        if n == 0 {
            self.done = true;
            return Ok(0);
        }
        if self.pos + n as u64 >= self.end {
            let from = (self.end - 1).saturating_sub(self.pos) as usize;
            if let Some(i) = buf[from..n].iter().position(|&b| b == b'\n') {
                n = from + i + 1;
                self.done = true;
            }
        }
        if self.pos + n as u64 >= self.size && buf[n - 1] == b'\r' {
            n -= 1;
            self.done = true;
        }
        self.pos += n as u64;
        Ok(n)
    }
}

/// When a search maps its slices. Mapping and unmapping on many threads at once wait on each other
/// (they change the one memory map of the process), so only a search on one thread maps its slices;
/// the others read them, which costs less there.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
#[cfg_attr(not(test), allow(dead_code))]
enum Mapping {
    Never,
    OneThread,
    Always,
}

/// The message of a search whose file was cut short while it was searched.
pub const FILE_CHANGED: &str = "the file changed while it was searched";

/// Bytes mapped past a slice's end for its last line; a longer last line is read instead.
const WINDOW_TAIL: u64 = 64 << 10;

/// What the fault handler knows of one thread's mapped window: a read in [start, end) that faults
/// (the file was cut short under it) gets zeros there and marks the window.
struct Guard {
    taken: AtomicBool,
    start: AtomicUsize,
    end: AtomicUsize,
    faulted: AtomicBool,
}

const GUARDS: usize = 256;
#[allow(clippy::declare_interior_mutable_const)]
const FREE_GUARD: Guard =
    Guard { taken: AtomicBool::new(false), start: AtomicUsize::new(0), end: AtomicUsize::new(0), faulted: AtomicBool::new(false) };
static GUARDED: [Guard; GUARDS] = [FREE_GUARD; GUARDS];

/// The SIGBUS action that was in place before ours, for the faults that are not in a window.
static PREVIOUS_ACTION: AtomicUsize = AtomicUsize::new(libc::SIG_DFL);
static PREVIOUS_FLAGS: AtomicUsize = AtomicUsize::new(0);
/// Serialises putting the handler in place, taking it away and a host's taking over.
static INSTALL: Mutex<()> = Mutex::new(());

/// Guards the mapping [start, start + len) with the host's fault guard: a place for it, or a
/// negative number when the host has none free (the slice is then read).
pub type GuardMapping = extern "C" fn(start: *const libc::c_void, len: u64) -> i64;
/// Whether a read of the mapping at that place found the file cut short (it reads zeros there).
pub type MappingFaulted = extern "C" fn(place: i64) -> i32;
/// Lets go of the place, before the mapping is unmapped.
pub type UnguardMapping = extern "C" fn(place: i64);

/// The fault guard of the program that loaded the library, once it gave one: it guards every
/// window, and the library puts no handler of its own in place, so that one handler takes every
/// fault and none passes a fault on to another that passes it back.
#[derive(Clone, Copy)]
struct HostGuard {
    guard: GuardMapping,
    faulted: MappingFaulted,
    unguard: UnguardMapping,
}

static HOST_GUARD: std::sync::OnceLock<HostGuard> = std::sync::OnceLock::new();
/// Set once HOST_GUARD is: read against the taking of a place of our own (both sequentially
/// consistent), so that our handler is taken away only while no window of ours is guarded by it.
static HOSTED: AtomicBool = AtomicBool::new(false);

fn host_guard() -> Option<HostGuard> {
    HOST_GUARD.get().copied()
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
    let (Some(guard), Some(faulted), Some(unguard)) = (guard, faulted, unguard) else { return 0 };
    let _installing = INSTALL.lock().unwrap_or_else(|p| p.into_inner());
    let offered = HostGuard { guard, faulted, unguard };
    let host = *HOST_GUARD.get_or_init(|| offered);
    if (host.guard as usize, host.faulted as usize, host.unguard as usize)
        != (offered.guard as usize, offered.faulted as usize, offered.unguard as usize)
    {
        return 0;
    }
    HOSTED.store(true, Ordering::SeqCst);
    // A search before the host came put our handler in place: it goes back to what it found while
    // it is still the current one and guards nothing. Put behind another, it stays there, passing
    // every fault on, as it no longer takes its place again.
    if GUARDED.iter().all(|guard| !guard.taken.load(Ordering::SeqCst)) {
        let handler = on_bus_fault as extern "C" fn(libc::c_int, *mut libc::siginfo_t, *mut libc::c_void) as usize;
        unsafe {
            let mut current: libc::sigaction = std::mem::zeroed();
            if libc::sigaction(libc::SIGBUS, std::ptr::null(), &mut current) == 0 && current.sa_sigaction == handler {
                let mut previous: libc::sigaction = std::mem::zeroed();
                previous.sa_sigaction = PREVIOUS_ACTION.load(Ordering::Acquire);
                previous.sa_flags = PREVIOUS_FLAGS.load(Ordering::Acquire) as libc::c_int;
                libc::sigemptyset(&mut previous.sa_mask);
                libc::sigaction(libc::SIGBUS, &previous, std::ptr::null_mut());
            }
        }
    }
    1
}

extern "C" fn on_bus_fault(signal: libc::c_int, info: *mut libc::siginfo_t, context: *mut libc::c_void) {
    // Only atomics and system calls here: the thread stopped anywhere.
    let errno = unsafe { *libc::__errno_location() };
    let (address, code) = unsafe { ((*info).si_addr() as usize, (*info).si_code) };
    // A positive code is a fault of this process's own access; a signal sent by another has none.
    if code > 0 {
        for guard in GUARDED.iter() {
            let start = guard.start.load(Ordering::Acquire);
            let end = guard.end.load(Ordering::Acquire);
            if start != 0 && start <= address && address < end {
                // The file ends before this page, so it ends before every page after it too.
                let page = address & !(PAGE as usize - 1);
                let zeros = unsafe {
                    libc::mmap(
                        page as *mut libc::c_void,
                        end - page,
                        libc::PROT_READ,
                        libc::MAP_PRIVATE | libc::MAP_ANONYMOUS | libc::MAP_FIXED,
                        -1,
                        0,
                    )
                };
                if zeros != libc::MAP_FAILED {
                    guard.faulted.store(true, Ordering::Release);
                    unsafe { *libc::__errno_location() = errno };
                    return;
                }
            }
        }
    }
    // Not a window's: the fault goes where it went without us.
    let previous = PREVIOUS_ACTION.load(Ordering::Acquire);
    if previous == libc::SIG_DFL || previous == libc::SIG_IGN {
        unsafe {
            let mut default: libc::sigaction = std::mem::zeroed();
            default.sa_sigaction = libc::SIG_DFL;
            libc::sigaction(libc::SIGBUS, &default, std::ptr::null_mut());
            // A fault comes again when the access is retried, now with the default action; a signal
            // that was sent is sent again, unless it was to be ignored.
            if code <= 0 && previous == libc::SIG_DFL {
                libc::raise(libc::SIGBUS);
            }
        }
    } else if PREVIOUS_FLAGS.load(Ordering::Acquire) & libc::SA_SIGINFO as usize != 0 {
        let action: extern "C" fn(libc::c_int, *mut libc::siginfo_t, *mut libc::c_void) =
            unsafe { std::mem::transmute(previous) };
        action(signal, info, context);
    } else {
        let action: extern "C" fn(libc::c_int) = unsafe { std::mem::transmute(previous) };
        action(signal);
    }
    unsafe { *libc::__errno_location() = errno };
}

/// Puts the fault handler in place, once for the process and again if another took its place,
/// unless a host guards the windows; false when it cannot be, and nothing may be mapped.
fn guard_faults() -> bool {
    let _installing = INSTALL.lock().unwrap_or_else(|p| p.into_inner());
    if host_guard().is_some() {
        return true;
    }
    let handler = on_bus_fault as extern "C" fn(libc::c_int, *mut libc::siginfo_t, *mut libc::c_void) as usize;
    unsafe {
        let mut current: libc::sigaction = std::mem::zeroed();
        if libc::sigaction(libc::SIGBUS, std::ptr::null(), &mut current) != 0 {
            return false;
        }
        if current.sa_sigaction == handler {
            return true;
        }
        // The handler must outlive any unloading of the library; the program itself (the crate's
        // tests) is never unloaded.
        let mut info: libc::Dl_info = std::mem::zeroed();
        if libc::dladdr(handler as *const libc::c_void, &mut info) == 0 || info.dli_fname.is_null() {
            return false;
        }
        if libc::dlopen(info.dli_fname, libc::RTLD_NOW | libc::RTLD_NOLOAD | libc::RTLD_NODELETE).is_null() {
            let object = std::fs::canonicalize(OsStr::from_bytes(CStr::from_ptr(info.dli_fname).to_bytes()));
            if object.is_err() || object.ok() != std::fs::read_link("/proc/self/exe").ok() {
                return false;
            }
        }
        PREVIOUS_ACTION.store(current.sa_sigaction, Ordering::Release);
        PREVIOUS_FLAGS.store(current.sa_flags as usize, Ordering::Release);
        let mut ours: libc::sigaction = std::mem::zeroed();
        ours.sa_sigaction = handler;
        ours.sa_flags = libc::SA_SIGINFO | libc::SA_ONSTACK;
        libc::sigemptyset(&mut ours.sa_mask);
        libc::sigaction(libc::SIGBUS, &ours, std::ptr::null_mut()) == 0
    }
}

/// One thread's place among the guarded windows, for all the slices it maps: one of our own, or
/// the host's guard, which gives each window a place of its own.
enum GuardSlot {
    Own(&'static Guard),
    Host(HostGuard),
}

impl GuardSlot {
    /// None when every place is taken: the thread reads its slices.
    fn take() -> Option<GuardSlot> {
        if let Some(host) = host_guard() {
            return Some(GuardSlot::Host(host));
        }
        let own = GUARDED
            .iter()
            .find(|guard| guard.taken.compare_exchange(false, true, Ordering::SeqCst, Ordering::Relaxed).is_ok())?;
        // A host that came meanwhile may have taken our handler away: its guard, then.
        if HOSTED.load(Ordering::SeqCst) {
            own.taken.store(false, Ordering::Release);
            return host_guard().map(GuardSlot::Host);
        }
        Some(GuardSlot::Own(own))
    }
}

impl Drop for GuardSlot {
    fn drop(&mut self) {
        if let GuardSlot::Own(guard) = self {
            guard.taken.store(false, Ordering::Release);
        }
    }
}

/// Part of the file mapped read-only, guarded against a file cut short while it is read: at its
/// thread's place, or at the host's place for it.
struct Window<'g> {
    data: *mut libc::c_void,
    len: usize,
    slot: &'g GuardSlot,
    place: i64,
}

impl<'g> Window<'g> {
    /// Maps [offset, offset + len) of the file (offset page-aligned); None where it cannot.
    fn map(file: &File, offset: u64, len: usize, slot: &'g GuardSlot) -> Option<Window<'g>> {
        use std::os::unix::io::AsRawFd;
        if len == 0 {
            return None;
        }
        let data = unsafe {
            libc::mmap(std::ptr::null_mut(), len, libc::PROT_READ, libc::MAP_SHARED, file.as_raw_fd(), offset as libc::off_t)
        };
        if data == libc::MAP_FAILED {
            return None;
        }
        let place = match slot {
            GuardSlot::Own(guard) => {
                guard.faulted.store(false, Ordering::Relaxed);
                guard.end.store(data as usize + len, Ordering::Release);
                guard.start.store(data as usize, Ordering::Release);
                0
            }
            GuardSlot::Host(host) => (host.guard)(data, len as u64),
        };
        if place < 0 {
            unsafe { libc::munmap(data, len) };
            return None;
        }
        Some(Window { data, len, slot, place })
    }

    fn bytes(&self) -> &[u8] {
        // The mapping stays until the window is dropped; a page the file no longer has reads as zeros.
        unsafe { std::slice::from_raw_parts(self.data as *const u8, self.len) }
    }

    /// Whether a read of the window found the file cut short.
    fn faulted(&self) -> bool {
        match self.slot {
            GuardSlot::Own(guard) => guard.faulted.load(Ordering::Acquire),
            GuardSlot::Host(host) => (host.faulted)(self.place) != 0,
        }
    }
}

impl Drop for Window<'_> {
    fn drop(&mut self) {
        match self.slot {
            GuardSlot::Own(guard) => {
                guard.start.store(0, Ordering::Release);
                guard.end.store(0, Ordering::Release);
            }
            GuardSlot::Host(host) => (host.unguard)(self.place),
        }
        unsafe { libc::munmap(self.data, self.len) };
    }
}

/// The lines that start in slice [begin, begin + SLICE) and the rest of its last line, in a window
/// of the file mapped for them: the window, where the lines lie in it and their offset in the file.
/// None where the slice is to be read instead: no mapping, or a last line that goes on past the
/// window's tail.
fn map_slice<'g>(file: &File, slot: &'g GuardSlot, begin: u64, size: u64) -> Option<(Window<'g>, std::ops::Range<usize>, u64)> {
    let end = (begin + SLICE).min(size);
    // From the page before the slice (page-aligned, as the slice is), to see whether a line starts
    // at the slice's first byte.
    let from = begin.saturating_sub(PAGE);
    let to = (end + WINDOW_TAIL).min(size);
    let window = Window::map(file, from, (to - from) as usize, slot)?;
    let bytes = window.bytes();
    let lead = (begin - from) as usize;
    let limit = (end - from) as usize;
    let start = if begin == 0 {
        0
    } else {
        // A slice inside one long line holds no line start.
        match memchr_at(bytes, lead - 1, limit) {
            Some(i) => i + 1,
            None => return Some((window, 0..0, from)),
        }
    };
    if start >= limit {
        return Some((window, 0..0, from));
    }
    let mut stop = if end == size {
        limit
    } else {
        match memchr_at(bytes, limit - 1, bytes.len()) {
            Some(i) => i + 1,
            None if to == size => bytes.len(),
            // What was read of the window is kept to be seen by the caller as faulted.
            None if window.faulted() => return Some((window, 0..0, from)),
            None => return None,
        }
    };
    // A CR that ends the file is a line end, as the application reads lines.
    if from + stop as u64 == size && bytes[stop - 1] == b'\r' {
        stop -= 1;
    }
    Some((window, start..stop, from + start as u64))
}

/// The first LF in bytes[from..to).
fn memchr_at(bytes: &[u8], from: usize, to: usize) -> Option<usize> {
    bytes[from..to].iter().position(|&b| b == b'\n').map(|i| from + i)
}

/// The most a searcher that reads a slice piece by piece holds of one line: a longer line's slice is
/// read whole instead, where a line that does not fit in memory is an error.
const STREAMED_LINE: usize = if cfg!(test) { 4 << 20 } else { 64 << 20 };

/// Searches the whole file with matchers from `build`, slice after slice on several threads; the
/// stop flag is read before each slice.
#[cfg(test)]
fn search_file<M, B>(path: &Path, build: B, numbers: bool, map: bool, cancel: &AtomicBool) -> Result<(Found, Outcome), String>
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
    // A slice that found the file cut short stops the others.
    let changed = AtomicBool::new(false);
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
        let mut text = searcher(numbers);
        // Without line numbers, a slice is read a piece at a time into the searcher's own buffer.
        let mut streamed = (!numbers).then(|| {
            let mut builder = SearcherBuilder::new();
            builder
                .line_terminator(LineTerminator::crlf())
                .line_number(false)
                .binary_detection(BinaryDetection::none())
                .encoding(None)
                .bom_sniffing(false)
                .heap_limit(Some(STREAMED_LINE));
            builder.build()
        });
        let mut piece = Vec::new();
        // The hits of a slice handed over as it ends, in one list the thread keeps: it stays in
        // the cache and is never faulted in again.
        let mut handed: Vec<u64> = Vec::new();
        loop {
            let i = next.fetch_add(1, Ordering::Relaxed);
            if i >= slices || cancel.load(Ordering::Relaxed) || refused.load(Ordering::Relaxed) || changed.load(Ordering::Relaxed) {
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
                        let reader = SliceReader { file: &file, pos: start, end, size, done: false };
                        let mut line_numbers = Vec::new();
                        let mut sink = Collect { base: start, hits: &mut hits, numbers: &mut line_numbers };
                        // A line longer than the searcher may hold, or a line given up on, sends
                        // the slice the way below.
                        done = streamed.search_reader(&matcher, reader, &mut sink).is_ok() && matcher.take_unsearched().count == 0;
                    }
                    if done {
                        expected = hits.len() + hits.len() / 8;
                        if let Some(each) = each {
                            if !hits.is_empty() && !each(i, slices, &hits) {
                                refused.store(true, Ordering::Relaxed);
                            }
                            handed = hits;
                            return Ok(SliceResult { hits: Vec::new(), numbers: Vec::new(), newlines: 0, unsearched: Unsearched::default() });
                        }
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
                    changed.store(true, Ordering::Relaxed);
                    return Err(FILE_CHANGED.to_string());
                }
                let lost = matcher.take_unsearched();
                expected = hits.len() + hits.len() / 8;
                let unsearched = unsearched_in(part, base, lost);
                if let Some(each) = each {
                    if !hits.is_empty() && !each(i, slices, &hits) {
                        refused.store(true, Ordering::Relaxed);
                    }
                    handed = hits;
                    return Ok(SliceResult { hits: Vec::new(), numbers: line_numbers, newlines, unsearched });
                }
                Ok(SliceResult { hits, numbers: line_numbers, newlines, unsearched })
            })();
            *results[i].lock().unwrap_or_else(|p| p.into_inner()) = Some(outcome);
        }
    };
    std::thread::scope(|scope| {
        // A process at its limit of threads gets fewer workers, not a panic: the calling thread is
        // always one of them.
        for _ in 1..threads {
            if std::thread::Builder::new().spawn_scoped(scope, &work).is_err() {
                break;
            }
        }
        work();
    });
    if cancel.load(Ordering::Relaxed) || refused.load(Ordering::Relaxed) {
        return Ok((Found::default(), Outcome::Cancelled));
    }
    // A file cut short while it was searched, read or mapped, gives no complete result.
    if changed.load(Ordering::Relaxed) || file.metadata().map_or(true, |meta| meta.len() < size) {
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

/// A matcher that sees a line without its end, and takes a match error on a line (PCRE2's match
/// or depth limit) as no match, noting the line. The searcher hands a matcher that names no line
/// terminator each line on its own (and so each line once), without its end; but with CR LF lines
/// it takes off only a CR LF: a line that ends in a bare LF keeps it, so `n\s` would match "plain"
/// by its LF.
struct LineText<M> {
    matcher: M,
    unsearched: RefCell<Unsearched<usize>>,
}

impl<M> LineText<M> {
    fn new(matcher: M) -> LineText<M> {
        LineText { matcher, unsearched: RefCell::new(Unsearched::default()) }
    }

    /// The error is PCRE2's own words, as the in-process search reports them.
    fn give_up(&self, line: &[u8], error: impl std::fmt::Display) {
        self.unsearched.borrow_mut().add(line.as_ptr() as usize, error.to_string());
    }
}

impl<M: Matcher> LineMatcher for LineText<M> {
    fn take_unsearched(&self) -> Unsearched<usize> {
        std::mem::take(&mut *self.unsearched.borrow_mut())
    }
}

fn without_line_end(line: &[u8]) -> &[u8] {
    line.strip_suffix(b"\n").unwrap_or(line)
}

impl<M: Matcher> Matcher for LineText<M> {
    type Captures = M::Captures;
    type Error = M::Error;

    fn find_at(&self, haystack: &[u8], at: usize) -> Result<Option<grep_matcher::Match>, Self::Error> {
        let text = without_line_end(haystack);
        if at > text.len() {
            return Ok(None);
        }
        self.matcher.find_at(text, at).or_else(|error| {
            self.give_up(haystack, error);
            Ok(None)
        })
    }

    fn new_captures(&self) -> Result<Self::Captures, Self::Error> {
        self.matcher.new_captures()
    }

    fn captures_at(&self, haystack: &[u8], at: usize, caps: &mut Self::Captures) -> Result<bool, Self::Error> {
        let text = without_line_end(haystack);
        if at > text.len() {
            return Ok(false);
        }
        self.matcher.captures_at(text, at, caps).or_else(|error| {
            self.give_up(haystack, error);
            Ok(false)
        })
    }

    fn capture_count(&self) -> usize {
        self.matcher.capture_count()
    }

    fn capture_index(&self, name: &str) -> Option<usize> {
        self.matcher.capture_index(name)
    }
}

/// Searches the file for the pattern in the library's own syntax (`use_pcre2` false) or PCRE2's.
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
pub fn find_lines_each(
    pattern: &str,
    path: &Path,
    use_pcre2: bool,
    cancel: &AtomicBool,
    each: &Each<'_>,
) -> Result<(Found, Outcome), String> {
    search_lines(pattern, None, path, use_pcre2, false, Mapping::OneThread, cancel, Some(each))
}

/// `map` says when the slices of the file are mapped; `form`, how the host compiles the pattern in
/// PCRE2's mode, when it said.
fn search_lines(
    pattern: &str,
    form: Option<&Pcre2Form>,
    path: &Path,
    use_pcre2: bool,
    numbers: bool,
    map: Mapping,
    cancel: &AtomicBool,
    each: Option<&Each<'_>>,
) -> Result<(Found, Outcome), String> {
    if use_pcre2 {
        let build = || Pcre2Lines::new(pattern, form).map(LineText::new);
        search_file_with(path, build, numbers, map, cancel, each)
    } else {
        let build = || {
            // `^` and `$` test line edges, as in PCRE2's mode and in the application.
            grep_regex::RegexMatcherBuilder::new()
                .multi_line(true)
                .line_terminator(Some(b'\n'))
                .crlf(true)
                .build(pattern)
                .map_err(|e| e.to_string())
        };
        search_file_with(path, build, numbers, map, cancel, each)
    }
}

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
    pcre2_form: Mutex<Option<Pcre2Form>>,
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

/// A new search handle; free it with `linesearch_free`.
#[no_mangle]
pub extern "C" fn linesearch_new() -> *mut LineSearch {
    Box::into_raw(Box::new(LineSearch { cancel: AtomicBool::new(false), state: Mutex::new(State::default()), pcre2_form: Mutex::new(None) }))
}

/// Tells the handle's runs in PCRE2's mode how the program that loaded the library compiles the
/// pattern, from its own reading of it: `jit`, the text its JIT compiles in the pattern's place,
/// meaning the same (null: the interpreter alone runs the pattern), and `options`, compile options
/// it adds (only those that change how, not what, a pattern matches are taken). 0 when taken.
#[no_mangle]
pub extern "C" fn linesearch_set_pcre2_form(handle: *const LineSearch, jit: *const c_char, options: u32) -> i32 {
    let Some(search) = (unsafe { handle.as_ref() }) else { return 1 };
    let jit = if jit.is_null() {
        None
    } else {
        match c_text(jit) {
            Some(text) => Some(text.to_string()),
            None => return 1,
        }
    };
    *search.pcre2_form.lock().unwrap_or_else(|p| p.into_inner()) = Some(Pcre2Form { jit, options });
    0
}

/// Runs the search; 0 when the hits are ready, 1 for a bad pattern or an unreadable file (see
/// `linesearch_error`), 2 when it was stopped. A stop asked for before the run is kept.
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
    let Some(each) = each else { return run(handle, pattern, path, use_pcre2, None) };
    // The context is the caller's, for its callback alone; the library only passes it back.
    let context = context as usize;
    let give = move |slice: usize, slices: usize, hits: &[u64]| {
        each(context as *mut std::ffi::c_void, slice as u64, slices as u64, hits.as_ptr(), (hits.len() / HIT_WORDS) as u64) == 0
    };
    run(handle, pattern, path, use_pcre2, Some(&give))
}

fn run(handle: *const LineSearch, pattern: *const c_char, path: *const c_char, use_pcre2: u8, each: Option<&Each<'_>>) -> i64 {
    let Some(search) = (unsafe { handle.as_ref() }) else { return 1 };
    let mut unsearched = Unsearched::default();
    let form = search.pcre2_form.lock().unwrap_or_else(|p| p.into_inner()).clone();
    let (status, hits, error) = match (c_text(pattern), c_path(path)) {
        (Some(pattern), Some(path)) => match search_lines(pattern, form.as_ref(), path, use_pcre2 != 0, false, Mapping::OneThread, &search.cancel, each) {
            Ok((_, Outcome::Cancelled)) => (2, Vec::new(), b"the search was cancelled".to_vec()),
            Ok((found, Outcome::Done)) => {
                unsearched = found.unsearched;
                let error = unsearched.first.as_ref().map_or(Vec::new(), |(_, error)| error.clone().into_bytes());
                (0, found.parts, error)
            }
            Err(_) if search.cancel.load(Ordering::Relaxed) => (2, Vec::new(), b"the search was cancelled".to_vec()),
            Err(error) => (1, Vec::new(), error.into_bytes()),
        },
        _ => (1, Vec::new(), b"the pattern is not valid UTF-8".to_vec()),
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
    let Some(search) = (unsafe { handle.as_ref() }) else { return 0 };
    let state = search.state.lock().unwrap_or_else(|p| p.into_inner());
    if !first_offset.is_null() {
        unsafe { *first_offset = state.first_unsearched };
    }
    state.unsearched
}

/// Asks the running search of the handle to stop; safe from any thread.
#[no_mangle]
pub extern "C" fn linesearch_cancel(handle: *const LineSearch) {
    if let Some(search) = unsafe { handle.as_ref() } {
        search.cancel.store(true, Ordering::Relaxed);
    }
}

/// The number of hits of the last run.
#[no_mangle]
pub extern "C" fn linesearch_hit_count(handle: *const LineSearch) -> u64 {
    unsafe { handle.as_ref() }
        .map_or(0, |s| s.state.lock().unwrap_or_else(|p| p.into_inner()).parts.iter().map(|p| (p.len() / HIT_WORDS) as u64).sum())
}

/// The hits of the last run as pairs of line offset and text length; valid until the next run or
/// `linesearch_free`. The parts below give the same without putting them in one list.
#[no_mangle]
pub extern "C" fn linesearch_hits(handle: *const LineSearch) -> *const u64 {
    let Some(search) = (unsafe { handle.as_ref() }) else { return std::ptr::null() };
    let mut state = search.state.lock().unwrap_or_else(|p| p.into_inner());
    if state.hits.is_none() {
        state.hits = Some(state.parts.concat());
    }
    state.hits.as_ref().map_or(std::ptr::null(), |hits| hits.as_ptr())
}

/// How many parts the hits of the last run come in: the hits of each slice of the file that had any,
/// in file order.
#[no_mangle]
pub extern "C" fn linesearch_part_count(handle: *const LineSearch) -> u64 {
    unsafe { handle.as_ref() }.map_or(0, |s| s.state.lock().unwrap_or_else(|p| p.into_inner()).parts.len() as u64)
}

/// Part `index` of the last run's hits as pairs of line offset and text length, its number of hits
/// going to `count`; valid until the next run or `linesearch_free`.
#[no_mangle]
pub extern "C" fn linesearch_part(handle: *const LineSearch, index: u64, count: *mut u64) -> *const u64 {
    let (hits, in_part) = unsafe { handle.as_ref() }.map_or((std::ptr::null(), 0), |s| {
        let state = s.state.lock().unwrap_or_else(|p| p.into_inner());
        state.parts.get(index as usize).map_or((std::ptr::null(), 0), |part| (part.as_ptr(), (part.len() / HIT_WORDS) as u64))
    });
    if !count.is_null() {
        unsafe { *count = in_part };
    }
    hits
}

/// The message of a failed run, or of the first line a finished run could not search, or an empty
/// text; valid until the next run or `linesearch_free`.
#[no_mangle]
pub extern "C" fn linesearch_error(handle: *const LineSearch) -> *const c_char {
    match unsafe { handle.as_ref() } {
        Some(s) => {
            let state = s.state.lock().unwrap_or_else(|p| p.into_inner());
            if state.error.is_empty() {
                b"\0".as_ptr() as *const c_char
            } else {
                state.error.as_ptr() as *const c_char
            }
        }
        None => b"\0".as_ptr() as *const c_char,
    }
}

#[no_mangle]
pub extern "C" fn linesearch_free(handle: *mut LineSearch) {
    if !handle.is_null() {
        drop(unsafe { Box::from_raw(handle) });
    }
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
/// numbers, 1 for a bad pattern or an unreadable file (see `last_error`).
#[no_mangle]
pub extern "C" fn search(pattern: *const c_char, path: *const c_char, use_pcre2: u8) -> i64 {
    let never = AtomicBool::new(false);
    let mut out = Results::default();
    let outcome = match (c_text(pattern), c_path(path)) {
        (Some(pattern), Some(path)) => find_lines(pattern, path, use_pcre2 != 0, true, &never).and_then(|(found, _)| {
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
    };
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
    match results().as_ref() {
        Some(out) if out.error.len() > 1 => out.error.as_ptr() as *const c_char,
        _ => b"\0".as_ptr() as *const c_char,
    }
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
            let (number, start, length) = out.hits[out.next];
            out.next += 1;
            *line = number;
            *len = length as u64;
            // The text stays where it is until free_results.
            out.text[start..].as_ptr() as *const c_char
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

/// As `get_next_result`, with a 64-bit line number and the text's length in bytes (the text may
/// hold NUL bytes).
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

mod pcre2_lines;
#[cfg(test)]
mod tests;
