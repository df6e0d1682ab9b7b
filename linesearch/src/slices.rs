//! Slices: the file cut at line starts into pieces searched one at a time, read where not mapped.

use std::fs::File;
use std::os::unix::fs::FileExt;

/// Bytes of the file one thread searches between two looks at the stop flag.
pub(crate) const SLICE: u64 = 2 << 20;
pub(crate) const PAGE: u64 = 4096;

/// Memory for a slice, page-aligned so the kernel's copy out of the page cache runs at full speed.
pub(crate) struct Buffer {
    pub(crate) pages: Vec<Page>,
}

#[repr(C, align(4096))]
#[derive(Clone, Copy)]
pub(crate) struct Page([u8; PAGE as usize]);

impl Buffer {
    pub(crate) fn new() -> Buffer {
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
pub(crate) fn read_at(file: &File, out: &mut [u8], offset: u64) -> Result<usize, String> {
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

/// Where the slice [begin, begin + SLICE) of a file lies in the bytes read or mapped for it, which
/// start at the page before it (page-aligned, as the slice is), to see whether a line starts at the
/// slice's first byte.
pub(crate) struct SliceBounds {
    /// The offset in the file of the bytes' start.
    pub(crate) from: u64,
    /// The slice's end in the file, and in the bytes.
    pub(crate) end: u64,
    pub(crate) limit: usize,
    // The slice's start in the bytes.
    lead: usize,
}

impl SliceBounds {
    pub(crate) fn of(begin: u64, size: u64) -> SliceBounds {
        let from = begin.saturating_sub(PAGE);
        let end = (begin + SLICE).min(size);
        SliceBounds { from, end, limit: (end - from) as usize, lead: (begin - from) as usize }
    }

    /// Where the slice's first line starts in `bytes`, as far as they hold the slice: None where no
    /// line starts in it, as in a slice inside one long line.
    pub(crate) fn first_line(&self, bytes: &[u8]) -> Option<usize> {
        let limit = self.limit.min(bytes.len());
        let start = match self.lead {
            0 => 0,
            lead => lead + bytes.get(lead - 1..limit)?.iter().position(|&b| b == b'\n')?,
        };
        (start < limit).then_some(start)
    }
}

/// `lines`, which reach the file's offset `reach`, less a CR that ends the file (of `size` bytes):
/// a CR that ends the file is a line end, as the application reads lines.
pub(crate) fn less_final_cr(lines: &[u8], reach: u64, size: u64) -> &[u8] {
    match lines {
        [kept @ .., b'\r'] if reach >= size => kept,
        _ => lines,
    }
}

/// Reads the lines that start in the slice and the rest of its last line; returns the part of the
/// buffer that holds them and its offset in the file.
pub(crate) fn read_slice<'b>(file: &File, buffer: &'b mut Buffer, begin: u64, size: u64) -> Result<(&'b [u8], u64), String> {
    let slice = SliceBounds::of(begin, size);
    let (from, end) = (slice.from, slice.end);
    let want = slice.limit;
    let mut got = read_at(file, buffer.bytes(want)?, from)?;
    // A slice inside one long line holds no line start: nothing more of that line is read.
    let Some(start) = slice.first_line(buffer.bytes(got)?) else { return Ok((&[], from)) };
    // A file cut short since it was measured: search what it still has.
    let limit = want.min(got);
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
    Ok((less_final_cr(&bytes[start..stop], from + stop as u64, size), from + start as u64))
}

/// The first line start in [begin, end) of the file: the byte after the first LF from begin - 1 on.
/// Read in small pieces, as a slice inside a long line reads its own bytes only.
pub(crate) fn line_start_in(file: &File, piece: &mut Vec<u8>, begin: u64, end: u64) -> Result<Option<u64>, String> {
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
pub(crate) struct SliceReader<'f> {
    file: &'f File,
    pos: u64,
    // The slice's end; past it only the rest of its last line is read.
    end: u64,
    size: u64,
    done: bool,
}

impl<'f> SliceReader<'f> {
    /// The lines from `start`, a line start, to the end of the line that holds the byte before `end`.
    pub(crate) fn new(file: &'f File, start: u64, end: u64, size: u64) -> SliceReader<'f> {
        SliceReader { file, pos: start, end, size, done: false }
    }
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
        let kept = less_final_cr(&buf[..n], self.pos + n as u64, self.size).len();
        if kept < n {
            n = kept;
            self.done = true;
        }
        self.pos += n as u64;
        Ok(n)
    }
}

/// The first LF in bytes[from..to).
pub(crate) fn memchr_at(bytes: &[u8], from: usize, to: usize) -> Option<usize> {
    bytes[from..to].iter().position(|&b| b == b'\n').map(|i| from + i)
}

