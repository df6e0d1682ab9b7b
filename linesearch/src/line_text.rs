//! Line text: a line as the matchers see it, without its LF or CR LF; a match error on it is no match.

use std::cell::{Cell, RefCell};
use std::panic::AssertUnwindSafe;
use std::sync::Once;

use grep_matcher::{ByteSet, LineMatchKind, LineTerminator, Match, Matcher};

/// The text of a line: without its LF and a CR right before it. A second CR before the LF is the
/// text's own. (A CR that ends the file is a line end too: the slices leave it out.)
pub(crate) fn text_of(line: &[u8]) -> &[u8] {
    match line {
        [text @ .., b'\r', b'\n'] | [text @ .., b'\n'] => text,
        text => text,
    }
}

/// The lines a matcher gave up on: how many, and where the first one starts (an address in memory
/// while a slice is searched, an offset in the file after) with its error.
#[derive(Debug, Default, PartialEq, Eq)]
pub struct Unsearched<P> {
    pub count: u64,
    pub first: Option<(P, String)>,
}

impl<P> Unsearched<P> {
    pub(crate) fn add(&mut self, at: P, error: String) {
        self.count += 1;
        if self.first.is_none() {
            self.first = Some((at, error));
        }
    }
}

/// A matcher that can fail on a line without failing the search.
pub(crate) trait LineMatcher: Matcher {
    /// The lines given up on since the last call, by the address of their first byte.
    fn take_unsearched(&self) -> Unsearched<usize> {
        Unsearched::default()
    }
}

impl LineMatcher for grep_regex::RegexMatcher {}

/// The matcher of a line's text: it sees a line without its end, and takes a match error on a line
/// (PCRE2's match or depth limit) as no match, noting the line. The searcher hands the matcher each
/// line on its own (every line where the matcher names no line terminator, else the candidate lines
/// its quick search of the whole slice finds), having taken off a CR LF but not a bare LF, which
/// `n\s`, `abc\z` or `(?-m)abc$` would see: the text ends before it. The quick search of the whole
/// slice is the inner matcher's own.
pub(crate) struct LineTextMatcher<M> {
    matcher: M,
    unsearched: RefCell<Unsearched<usize>>,
    // No quick search of the whole slice: each line is matched on its own.
    line_by_line: Cell<bool>,
    // The own syntax's: a text that ends in a CR is matched with one more CR after it (see
    // `own_syntax`), kept here.
    cr_after: Option<RefCell<Vec<u8>>>,
}

impl<M> LineTextMatcher<M> {
    pub(crate) fn new(matcher: M) -> LineTextMatcher<M> {
        LineTextMatcher { matcher, unsearched: RefCell::new(Unsearched::default()), line_by_line: Cell::new(false), cr_after: None }
    }

    /// The error is PCRE2's own words, as the in-process search reports them.
    fn give_up(&self, line: &[u8], error: impl std::fmt::Display) {
        self.unsearched.borrow_mut().add(line.as_ptr() as usize, error.to_string());
    }

    /// The matcher's answer on the line's text: `none` where it failed on the line, `found` where
    /// the crates' rule for CR LF faulted on it.
    fn on_text<T, E: std::fmt::Display>(&self, line: &[u8], none: T, found: T, matching: impl FnOnce(&[u8]) -> Result<T, E>) -> Result<T, E> {
        let text = text_of(line);
        let answer = if text.last() != Some(&b'\r') {
            matching(text)
        } else if let Some(copy) = &self.cr_after {
            let mut copy = copy.borrow_mut();
            copy.clear();
            // A line that does not fit in memory twice is not searched, and the process goes on.
            if copy.try_reserve(text.len() + 1).is_err() {
                self.give_up(line, format!("{} bytes of a line do not fit in memory", text.len() + 1));
                return Ok(none);
            }
            copy.extend_from_slice(text);
            copy.push(b'\r');
            past_cut_cr(|| matching(&copy)).unwrap_or(Ok(found))
        } else {
            past_cut_cr(|| matching(text)).unwrap_or(Ok(found))
        };
        answer.or_else(|error| {
            self.give_up(line, error);
            Ok(none)
        })
    }
}

impl LineTextMatcher<grep_regex::RegexMatcher> {
    /// The own syntax's matcher. Its rule for CR LF reads `$` as `\r??$`, which would take a CR
    /// that ends a text (of a line ended by CR CR LF) and stand before it: such a text is matched
    /// with one more CR after it, which that `$` takes instead, as nothing else of the syntax
    /// matches a CR, so that `$` stands at the text's end alone. Its quick search of a whole slice
    /// for the pattern itself, where it has no literals to look for first, sees the slice as one
    /// text: the CR of each CR LF, with `\B` between it and the LF and `$` after it (where `$\b`
    /// cannot hold), a CR at a text's end that `$` may stand before on its own line and not there,
    /// and the regex crate 1.7 misses the match of `(?m)\b^a` in "x\nab" that it finds from the
    /// line's start. Without line anchors only the first is left, and a line found at its CR LF is
    /// checked on its own; with them, each line is matched on its own.
    pub(crate) fn own_syntax(matcher: grep_regex::RegexMatcher) -> Self {
        quiet_cut_faults();
        let anchored = matcher.non_matching_bytes().map_or(true, |bytes| !bytes.contains(b'\n'));
        let line_by_line = anchored && !looks_for_literals_first(&matcher);
        LineTextMatcher {
            matcher,
            unsearched: RefCell::new(Unsearched::default()),
            line_by_line: Cell::new(line_by_line),
            cr_after: Some(RefCell::new(Vec::new())),
        }
    }
}

impl<M: Matcher> LineMatcher for LineTextMatcher<M> {
    fn take_unsearched(&self) -> Unsearched<usize> {
        std::mem::take(&mut *self.unsearched.borrow_mut())
    }
}

/// Whether `at` is the CR or the LF of a CR LF.
fn in_cr_lf(haystack: &[u8], at: usize) -> bool {
    match haystack.get(at) {
        Some(b'\r') => haystack.get(at + 1) == Some(&b'\n'),
        Some(b'\n') => at > 0 && haystack[at - 1] == b'\r',
        _ => false,
    }
}

/// Whether grep-regex 0.1 looks for literals of the pattern in a whole slice first, and checks each
/// line that holds one on its own: it keeps that to itself, save in its Debug form, whose last
/// field, a set of bytes, holds no text of the pattern.
pub(crate) fn looks_for_literals_first(matcher: &grep_regex::RegexMatcher) -> bool {
    let shown = format!("{matcher:?}");
    shown.rsplit_once(", non_matching_bytes: ").map_or(false, |(fields, _)| !fields.ends_with("fast_line_regex: None"))
}

/// What grep-matcher 0.1 asserts when a match is cut to end before its start.
const CUT_BEFORE_START: &str = "assertion failed: self.start <= end";

/// Puts a panic hook in place that says nothing of the cut's fault, which is caught where it is
/// known to come and whose answer is known there, and passes every other panic on as before.
fn quiet_cut_faults() {
    static QUIET: Once = Once::new();
    QUIET.call_once(|| {
        let previous = std::panic::take_hook();
        std::panic::set_hook(Box::new(move |info| {
            if info.payload_as_str() != Some(CUT_BEFORE_START) {
                previous(info);
            }
        }));
    });
}

/// `matching` where the own syntax's rule for CR LF may fault. That rule takes a CR off the end of a
/// match of a pattern tied to a line's end, and grep-matcher asserts that the match still starts
/// before its end, which an empty match right after a CR does not: `\z` or `(?-m:$)` at the end of
/// a text that ends in a CR, which holds a match there, or a quick search of a whole slice that
/// finds `\B$` between a CR and an LF. Err for that fault; any other goes on up.
fn past_cut_cr<T>(matching: impl FnOnce() -> T) -> Result<T, ()> {
    match std::panic::catch_unwind(AssertUnwindSafe(matching)) {
        Ok(answer) => Ok(answer),
        Err(payload) if payload.downcast_ref::<&str>() == Some(&CUT_BEFORE_START) => Err(()),
        Err(payload) => std::panic::resume_unwind(payload),
    }
}

impl<M: Matcher> Matcher for LineTextMatcher<M> {
    type Captures = M::Captures;
    type Error = M::Error;

    // A match that takes the CR put after a text ends at the text's end; its groups are left as
    // they are, as no search asks for them.
    fn find_at(&self, haystack: &[u8], at: usize) -> Result<Option<Match>, Self::Error> {
        let end = text_of(haystack).len();
        if at > end {
            return Ok(None);
        }
        self.on_text(haystack, None, Some(Match::zero(end)), |text| {
            Ok(self.matcher.find_at(text, at)?.map(|found| Match::new(found.start().min(end), found.end().min(end))))
        })
    }

    fn new_captures(&self) -> Result<Self::Captures, Self::Error> {
        self.matcher.new_captures()
    }

    fn captures_at(&self, haystack: &[u8], at: usize, caps: &mut Self::Captures) -> Result<bool, Self::Error> {
        if at > text_of(haystack).len() {
            return Ok(false);
        }
        self.on_text(haystack, false, true, |text| self.matcher.captures_at(text, at, caps))
    }

    fn capture_count(&self) -> usize {
        self.matcher.capture_count()
    }

    fn capture_index(&self, name: &str) -> Option<usize> {
        self.matcher.capture_index(name)
    }

    fn is_match(&self, haystack: &[u8]) -> Result<bool, Self::Error> {
        self.on_text(haystack, false, true, |text| self.matcher.is_match(text))
    }

    fn is_match_at(&self, haystack: &[u8], at: usize) -> Result<bool, Self::Error> {
        if at > text_of(haystack).len() {
            return Ok(false);
        }
        self.on_text(haystack, false, true, |text| self.matcher.is_match_at(text, at))
    }

    fn shortest_match(&self, haystack: &[u8]) -> Result<Option<usize>, Self::Error> {
        let end = text_of(haystack).len();
        self.on_text(haystack, None, Some(end), |text| Ok(self.matcher.shortest_match(text)?.map(|found| found.min(end))))
    }

    fn shortest_match_at(&self, haystack: &[u8], at: usize) -> Result<Option<usize>, Self::Error> {
        let end = text_of(haystack).len();
        if at > end {
            return Ok(None);
        }
        self.on_text(haystack, None, Some(end), |text| Ok(self.matcher.shortest_match_at(text, at)?.map(|found| found.min(end))))
    }

    fn non_matching_bytes(&self) -> Option<&ByteSet> {
        if self.line_by_line.get() {
            return None;
        }
        self.matcher.non_matching_bytes()
    }

    fn line_terminator(&self) -> Option<LineTerminator> {
        if self.line_by_line.get() {
            return None;
        }
        self.matcher.line_terminator()
    }

    fn find_candidate_line(&self, haystack: &[u8]) -> Result<Option<LineMatchKind>, Self::Error> {
        // After a fault of the quick search, every line is a candidate, and the rest of the slice
        // is matched line by line.
        if self.line_by_line.get() {
            return Ok(Some(LineMatchKind::Candidate(0)));
        }
        let Ok(found) = past_cut_cr(|| self.matcher.find_candidate_line(haystack)) else {
            self.line_by_line.set(true);
            return Ok(Some(LineMatchKind::Candidate(0)));
        };
        Ok(match found? {
            // The quick search sees the CR of a CR LF, which is no part of the line's text: a match
            // it finds at the line's CR LF (`\B` stands between the two) is the line's to tell, on
            // its own. It tells where it knew of the match, the CR or the LF.
            Some(LineMatchKind::Confirmed(at)) if in_cr_lf(haystack, at) => Some(LineMatchKind::Candidate(at)),
            found => found,
        })
    }
}
