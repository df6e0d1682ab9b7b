//! Line text: a line as the matchers see it, without its LF or CR LF; a match error on it is no match.

use std::cell::RefCell;

use grep_matcher::Matcher;

use crate::search::{LineMatcher, Unsearched};

/// The text of a line without its end: LF, CR LF, or a CR that ends the file.
pub(crate) fn text_len(line: &[u8]) -> usize {
    let mut n = line.len();
    if n > 0 && line[n - 1] == b'\n' {
        n -= 1;
    }
    if n > 0 && line[n - 1] == b'\r' {
        n -= 1;
    }
    n
}

/// A matcher that sees a line without its end, and takes a match error on a line (PCRE2's match
/// or depth limit) as no match, noting the line. The searcher hands a matcher that names no line
/// terminator each line on its own (and so each line once), without its end; but with CR LF lines
/// it takes off only a CR LF: a line that ends in a bare LF keeps it, so `n\s` would match "plain"
/// by its LF.
pub(crate) struct LineText<M> {
    matcher: M,
    unsearched: RefCell<Unsearched<usize>>,
}

impl<M> LineText<M> {
    pub(crate) fn new(matcher: M) -> LineText<M> {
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

