//! Fault guard: a read of a window past the end of a file cut short under it gets zeros, not a SIGBUS.

use std::ffi::{CStr, OsStr};
use std::os::unix::ffi::OsStrExt;
use std::sync::atomic::{AtomicBool, AtomicUsize, Ordering};
use std::sync::Mutex;

use crate::slices::PAGE;

/// What the fault handler knows of one thread's mapped window: a read in [start, end) that faults
/// (the file was cut short under it) gets zeros there and marks the window.
pub(crate) struct Guard {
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
pub(crate) struct HostGuard {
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

/// Takes the host's fault guard for the windows mapped from then on, in place of our handler; false
/// when another host's guard was taken before.
pub(crate) fn use_host_guard(guard: GuardMapping, faulted: MappingFaulted, unguard: UnguardMapping) -> bool {
    let _installing = INSTALL.lock().unwrap_or_else(|p| p.into_inner());
    let offered = HostGuard { guard, faulted, unguard };
    let host = *HOST_GUARD.get_or_init(|| offered);
    if (host.guard as usize, host.faulted as usize, host.unguard as usize)
        != (offered.guard as usize, offered.faulted as usize, offered.unguard as usize)
    {
        return false;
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
    true
}

pub(crate) extern "C" fn on_bus_fault(signal: libc::c_int, info: *mut libc::siginfo_t, context: *mut libc::c_void) {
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
pub(crate) fn guard_faults() -> bool {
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
pub(crate) enum GuardSlot {
    Own(&'static Guard),
    Host(HostGuard),
}

impl GuardSlot {
    /// None when every place is taken: the thread reads its slices.
    pub(crate) fn take() -> Option<GuardSlot> {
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

    /// Guards the mapping [data, data + len): the place of its window, negative when the host has
    /// none free (the window is then not used).
    pub(crate) fn guard(&self, data: *mut libc::c_void, len: usize) -> i64 {
        match self {
            GuardSlot::Own(guard) => {
                guard.faulted.store(false, Ordering::Relaxed);
                guard.end.store(data as usize + len, Ordering::Release);
                guard.start.store(data as usize, Ordering::Release);
                0
            }
            GuardSlot::Host(host) => (host.guard)(data, len as u64),
        }
    }

    /// Whether a read of the window at that place found the file cut short.
    pub(crate) fn faulted(&self, place: i64) -> bool {
        match self {
            GuardSlot::Own(guard) => guard.faulted.load(Ordering::Acquire),
            GuardSlot::Host(host) => (host.faulted)(place) != 0,
        }
    }

    /// Lets go of the window's place, before it is unmapped.
    pub(crate) fn unguard(&self, place: i64) {
        match self {
            GuardSlot::Own(guard) => {
                guard.start.store(0, Ordering::Release);
                guard.end.store(0, Ordering::Release);
            }
            GuardSlot::Host(host) => (host.unguard)(place),
        }
    }
}

impl Drop for GuardSlot {
    fn drop(&mut self) {
        if let GuardSlot::Own(guard) = self {
            guard.taken.store(false, Ordering::Release);
        }
    }
}

