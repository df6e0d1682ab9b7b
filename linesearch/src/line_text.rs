//! Line text: a line as the matchers see it, without its LF or CR LF; a match error on it is no match.

use std::cell::RefCell;

use grep_matcher::{ByteSet, LineMatchKind, LineTerminator, Match, Matcher};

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
/// or depth limit) as no match, noting the line. The searcher hands the matcher each line on its
/// own (every line where the matcher names no line terminator, else the candidate lines its quick
/// search of the whole slice finds), having taken off a CR LF but not a bare LF, which `n\s`,
/// `abc\z` or `(?-m)abc$` would see: the text ends before it. The quick search of the whole slice
/// is the inner matcher's own.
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

    /// The matcher's answer on the line's text, or `none` where it failed on the line.
    fn on_text<T, E: std::fmt::Display>(&self, line: &[u8], none: T, matching: impl FnOnce(&[u8]) -> Result<T, E>) -> Result<T, E> {
        matching(without_line_end(line)).or_else(|error| {
            self.give_up(line, error);
            Ok(none)
        })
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

    fn find_at(&self, haystack: &[u8], at: usize) -> Result<Option<Match>, Self::Error> {
        self.on_text(haystack, None, |text| if at > text.len() { Ok(None) } else { self.matcher.find_at(text, at) })
    }

    fn new_captures(&self) -> Result<Self::Captures, Self::Error> {
        self.matcher.new_captures()
    }

    fn captures_at(&self, haystack: &[u8], at: usize, caps: &mut Self::Captures) -> Result<bool, Self::Error> {
        self.on_text(haystack, false, |text| if at > text.len() { Ok(false) } else { self.matcher.captures_at(text, at, caps) })
    }

    fn capture_count(&self) -> usize {
        self.matcher.capture_count()
    }

    fn capture_index(&self, name: &str) -> Option<usize> {
        self.matcher.capture_index(name)
    }

    fn is_match(&self, haystack: &[u8]) -> Result<bool, Self::Error> {
        self.on_text(haystack, false, |text| self.matcher.is_match(text))
    }

    fn is_match_at(&self, haystack: &[u8], at: usize) -> Result<bool, Self::Error> {
        self.on_text(haystack, false, |text| if at > text.len() { Ok(false) } else { self.matcher.is_match_at(text, at) })
    }

    fn shortest_match(&self, haystack: &[u8]) -> Result<Option<usize>, Self::Error> {
        self.on_text(haystack, None, |text| self.matcher.shortest_match(text))
    }

    fn shortest_match_at(&self, haystack: &[u8], at: usize) -> Result<Option<usize>, Self::Error> {
        self.on_text(haystack, None, |text| if at > text.len() { Ok(None) } else { self.matcher.shortest_match_at(text, at) })
    }

    fn non_matching_bytes(&self) -> Option<&ByteSet> {
        self.matcher.non_matching_bytes()
    }

    fn line_terminator(&self) -> Option<LineTerminator> {
        self.matcher.line_terminator()
    }

    fn find_candidate_line(&self, haystack: &[u8]) -> Result<Option<LineMatchKind>, Self::Error> {
        self.matcher.find_candidate_line(haystack)
    }
}
