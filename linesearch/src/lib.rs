//! Finds the lines of one file that match one pattern, with ripgrep's searcher, for a C caller.
//!
//! A pattern is in ripgrep's own syntax, with ripgrep's settings for lines ended by CR LF, or in
//! PCRE2's, compiled as the caller's own scan compiles it; either matches the text of each line, the
//! line without its LF and the one CR before it. Each search has its own handle and stop flag; the
//! file is searched in slices on several threads, each slice mapped into memory for the time it is
//! searched (or read, where it cannot be mapped), and the stop flag is read between slices. A file
//! cut short while it is searched fails the search with `FILE_CHANGED`: a read past its new end is
//! caught, never a fault that ends the process. Hits are handed over as the byte offset of each
//! line's start and the length of its text: kept until the caller asks for them, or given to the
//! caller's callback slice by slice as each slice is done. A line the engine fails on (a PCRE2 match
//! error such as its match limit) counts as not matched: the search goes on, and the run tells how
//! many such lines there were and where the first was. The eight plain entry points of the first
//! interface (one result set at a time, hits as texts with line numbers) sit on top.

mod entry;
mod fault_guard;
mod line_text;
mod pcre2_lines;
mod search;
mod slices;
mod windows;
#[cfg(test)]
mod tests;
