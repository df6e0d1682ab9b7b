//! Windows: a slice's lines mapped read-only where they lie, each guarded by the fault guard.

use std::fs::File;

use crate::fault_guard::GuardSlot;
use crate::slices::{less_final_cr, memchr_at, SliceBounds};

/// Bytes mapped past a slice's end for its last line; a longer last line is read instead.
pub(crate) const WINDOW_TAIL: u64 = 64 << 10;

/// Part of the file mapped read-only, guarded against a file cut short while it is read: at its
/// thread's place, or at the host's place for it.
pub(crate) struct Window<'g> {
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
        let place = slot.guard(data, len);
        if place < 0 {
            unsafe { libc::munmap(data, len) };
            return None;
        }
        Some(Window { data, len, slot, place })
    }

    pub(crate) fn bytes(&self) -> &[u8] {
        // The mapping stays until the window is dropped; a page the file no longer has reads as zeros.
        unsafe { std::slice::from_raw_parts(self.data as *const u8, self.len) }
    }

    /// Whether a read of the window found the file cut short.
    pub(crate) fn faulted(&self) -> bool {
        self.slot.faulted(self.place)
    }
}

impl Drop for Window<'_> {
    fn drop(&mut self) {
        self.slot.unguard(self.place);
        unsafe { libc::munmap(self.data, self.len) };
    }
}

/// The lines that start in slice [begin, begin + SLICE) and the rest of its last line, in a window
/// of the file mapped for them: the window, where the lines lie in it and their offset in the file.
/// None where the slice is to be read instead: no mapping, or a last line that goes on past the
/// window's tail.
pub(crate) fn map_slice<'g>(file: &File, slot: &'g GuardSlot, begin: u64, size: u64) -> Option<(Window<'g>, std::ops::Range<usize>, u64)> {
    let slice = SliceBounds::of(begin, size);
    let (from, end, limit) = (slice.from, slice.end, slice.limit);
    let to = (end + WINDOW_TAIL).min(size);
    let window = Window::map(file, from, (to - from) as usize, slot)?;
    let bytes = window.bytes();
    let Some(start) = slice.first_line(bytes) else { return Some((window, 0..0, from)) };
    let stop = if end == size {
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
    let lines = less_final_cr(&bytes[start..stop], from + stop as u64, size).len();
    Some((window, start..start + lines, from + start as u64))
}

