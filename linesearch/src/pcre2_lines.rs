//! The PCRE2 mode's matcher: the pattern compiled as the application's own scan compiles it, so
//! that every line, valid UTF-8 or not, is matched by one rule: a byte that is not UTF-8 is matched
//! by nothing, and the rest of the line is read as UTF-8 around it.

use std::fmt;

use grep_matcher::{Captures, Match, Matcher};
use pcre2_sys::*;

/// Invalid UTF-8 in a subject is matched by nothing instead of failing the match (PCRE2 10.34 and
/// later); pcre2-sys 0.2's bindings lack it.
pub const PCRE2_MATCH_INVALID_UTF: u32 = 0x0400_0000;
/// The first PCRE2 that knows PCRE2_MATCH_INVALID_UTF.
const LEAST_VERSION: (u32, u32) = (10, 34);

/// The running PCRE2's version as major and minor, from its own text ("10.42 2022-12-11").
pub fn runtime_version() -> Option<(u32, u32)> {
    let mut text = [0u8; 64];
    let got = unsafe { pcre2_config_8(PCRE2_CONFIG_VERSION, text.as_mut_ptr() as *mut libc::c_void) };
    if got <= 0 {
        return None;
    }
    let text = std::str::from_utf8(&text[..got as usize - 1]).ok()?;
    let number = text.split_whitespace().next()?;
    let (major, minor) = number.split_once('.')?;
    Some((major.parse().ok()?, minor.parse().ok()?))
}

/// PCRE2's message for an error code.
fn error_text(code: i32) -> String {
    let mut text = [0u8; 256];
    let got = unsafe { pcre2_get_error_message_8(code, text.as_mut_ptr(), text.len()) };
    if got < 0 {
        return format!("PCRE2 error {}", code);
    }
    String::from_utf8_lossy(&text[..got as usize]).into_owned()
}

/// How the program that loaded the library compiles and matches the pattern: its plan of it,
/// taken whole. The text its JIT compiles in the pattern's place, meaning the same (None: the
/// interpreter alone runs the pattern as typed); every option it compiles the pattern with; the
/// match options the settings at the pattern's start ask for ((*NOTEMPTY), (*NOTEMPTY_ATSTART)),
/// which pcre2_match adds itself and the JIT's own match must be given; whether a leading .* ties
/// the code's starts to the line's start (see `Pcre2Lines::dot_star_tied`); and the JIT stack's
/// first and largest size, the host's, so that a line fails on the JIT's stack where it does in process. The
/// library reads nothing of a pattern itself: where no plan is given, the interpreter runs the
/// pattern as typed, without making repeats possessive (PCRE2 10.42 takes `.` to share no
/// character with `\R`, though a vertical tab is both, so that `.+\R` never matches "a\u{b}") and
/// tried from every start, as the host runs a pattern it cannot read whole; the JIT, whose faults
/// only a reading of the pattern can step round, runs none.
#[derive(Clone, Debug)]
pub struct Plan {
    pub jit: Option<String>,
    pub compile_options: u32,
    pub match_options: u32,
    pub dot_star_tied: bool,
    pub jit_stack: (usize, usize),
}

/// The plan of a pattern no host has read.
const UNPLANNED: Plan = Plan {
    jit: None,
    compile_options: PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_NO_AUTO_POSSESS | PCRE2_NO_DOTSTAR_ANCHOR,
    match_options: 0,
    dot_star_tied: false,
    jit_stack: (0, 0),
};

/// A compiled code, freed with it.
struct Code(*mut pcre2_code_8);

impl Drop for Code {
    fn drop(&mut self) {
        unsafe { pcre2_code_free_8(self.0) }
    }
}

impl Code {
    fn compile(pattern: &str, options: u32) -> Result<Code, (i32, usize)> {
        let (mut error, mut offset) = (0, 0);
        let code = unsafe { pcre2_compile_8(pattern.as_ptr(), pattern.len(), options, &mut error, &mut offset, std::ptr::null_mut()) };
        if code.is_null() {
            Err((error, offset))
        } else {
            Ok(Code(code))
        }
    }

    /// Whether the JIT compiled the code: with (*NO_JIT) in the pattern the JIT compile succeeds
    /// and makes no code, which pcre2_jit_match refuses on every subject.
    fn jit(&self) -> bool {
        if unsafe { pcre2_jit_compile_8(self.0, PCRE2_JIT_COMPLETE) } != 0 {
            return false;
        }
        let mut size: usize = 0;
        unsafe { pcre2_pattern_info_8(self.0, PCRE2_INFO_JITSIZE, &mut size as *mut usize as *mut libc::c_void) };
        size > 0
    }

    fn info(&self, what: u32) -> u32 {
        let mut value = 0u32;
        unsafe { pcre2_pattern_info_8(self.0, what, &mut value as *mut u32 as *mut libc::c_void) };
        value
    }
}

/// The error of a match on one line (PCRE2's match or depth limit, its JIT stack), in PCRE2's words.
#[derive(Debug)]
pub struct MatchError(String);

impl fmt::Display for MatchError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(&self.0)
    }
}

/// A pattern compiled for the lines of one thread by the host's plan, with its own match data.
pub struct Pcre2Lines {
    code: Code,
    jit: bool,
    // What each match of the JIT code adds (Plan::match_options).
    match_options: u32,
    // PCRE2 ties a pattern that begins with .* to the line's start (the start offset, with (?s)):
    // no later start can match where that one does not, as long as . steps over every byte. It
    // steps over none that is not UTF-8, so where such a line does not match at its start, the
    // starts after those bytes are tried too.
    dot_star_tied: bool,
    groups: usize,
    data: *mut pcre2_match_data_8,
    context: *mut pcre2_match_context_8,
    stack: *mut pcre2_jit_stack_8,
}

impl Drop for Pcre2Lines {
    fn drop(&mut self) {
        unsafe {
            pcre2_jit_stack_free_8(self.stack);
            pcre2_match_context_free_8(self.context);
            pcre2_match_data_free_8(self.data);
        }
    }
}

impl Pcre2Lines {
    /// plan: the host's plan of the pattern, when it gave one.
    pub fn new(pattern: &str, plan: Option<&Plan>) -> Result<Pcre2Lines, String> {
        match runtime_version() {
            Some(version) if version >= LEAST_VERSION => {}
            found => {
                let found = found.map_or("an unknown version".to_string(), |(major, minor)| format!("{major}.{minor}"));
                return Err(format!("PCRE2 {}.{} or later is needed, the system has {}", LEAST_VERSION.0, LEAST_VERSION.1, found));
            }
        }
        let plan = plan.unwrap_or(&UNPLANNED);
        let options = plan.compile_options;
        let typed = Code::compile(pattern, options)
            .map_err(|(error, offset)| format!("PCRE2: error compiling pattern at offset {}: {}", offset, error_text(error)))?;
        // Only the JIT runs a rewritten pattern; the interpreter, which matches right, runs the one
        // typed.
        let (code, jit) = match &plan.jit {
            Some(source) if source == pattern => {
                let jit = typed.jit();
                (typed, jit)
            }
            Some(source) => match Code::compile(source, options) {
                Ok(code) if code.jit() => (code, true),
                _ => (typed, false),
            },
            None => (typed, false),
        };
        let groups = code.info(PCRE2_INFO_CAPTURECOUNT) as usize + 1;
        let (data, context, stack) = unsafe {
            let data = pcre2_match_data_create_from_pattern_8(code.0, std::ptr::null_mut());
            let context = pcre2_match_context_create_8(std::ptr::null_mut());
            let (first, largest) = plan.jit_stack;
            let stack = if jit && largest > 0 { pcre2_jit_stack_create_8(first, largest, std::ptr::null_mut()) } else { std::ptr::null_mut() };
            if !stack.is_null() {
                pcre2_jit_stack_assign_8(context, None, stack as *mut libc::c_void);
            }
            (data, context, stack)
        };
        if data.is_null() || context.is_null() {
            return Err("PCRE2 has no memory for its match data".to_string());
        }
        Ok(Pcre2Lines { code, jit, match_options: plan.match_options, dot_star_tied: plan.dot_star_tied, groups, data, context, stack })
    }

    fn match_at(&self, subject: &[u8], at: usize) -> i32 {
        unsafe {
            if self.jit {
                pcre2_jit_match_8(self.code.0, subject.as_ptr(), subject.len(), at, self.match_options, self.data, self.context)
            } else {
                pcre2_match_8(self.code.0, subject.as_ptr(), subject.len(), at, self.match_options, self.data, self.context)
            }
        }
    }

    /// The first match from `at` on, a leading .* tying it to no start; its groups are in the
    /// match data.
    fn first_match(&self, subject: &[u8], at: usize) -> Result<bool, MatchError> {
        if at > subject.len() {
            return Ok(false);
        }
        let mut rc = self.match_at(subject, at);
        // Most lines are UTF-8, where the tied start is the only one that can match. Within a line .
        // takes every character up to a byte that is not UTF-8: where a match begins inside a run of
        // UTF-8, one begins at its start, so the starts after such bytes are all there is to try.
        let mut from = at;
        while rc == PCRE2_ERROR_NOMATCH && self.dot_star_tied {
            let Err(error) = std::str::from_utf8(&subject[from..]) else { break };
            from += error.valid_up_to() + error.error_len().unwrap_or(subject.len() - from - error.valid_up_to());
            rc = self.match_at(subject, from);
        }
        match rc {
            rc if rc >= 0 => Ok(true),
            PCRE2_ERROR_NOMATCH => Ok(false),
            rc => Err(MatchError(error_text(rc))),
        }
    }

    /// Start and end of each group of the last match.
    fn ovector(&self) -> &[usize] {
        unsafe { std::slice::from_raw_parts(pcre2_get_ovector_pointer_8(self.data), 2 * self.groups) }
    }
}

/// A match or group from `start` to `end`. \K in a look-ahead can leave the start after the end,
/// which PCRE2 reports as it is: the match is the text between the two, as pcre2test shows it, so
/// that the line is a hit as it is in process.
fn span(start: usize, end: usize) -> Match {
    Match::new(start.min(end), start.max(end))
}

/// The groups of a match: start and end of each, PCRE2_UNSET for a group that took no part.
#[derive(Clone, Debug, Default)]
pub struct Pcre2Captures(Vec<usize>);

impl Captures for Pcre2Captures {
    fn len(&self) -> usize {
        self.0.len() / 2
    }

    fn get(&self, i: usize) -> Option<Match> {
        match (self.0.get(2 * i), self.0.get(2 * i + 1)) {
            (Some(&start), Some(&end)) if start != PCRE2_UNSET => Some(span(start, end)),
            _ => None,
        }
    }
}

impl Matcher for Pcre2Lines {
    type Captures = Pcre2Captures;
    type Error = MatchError;

    fn find_at(&self, haystack: &[u8], at: usize) -> Result<Option<Match>, MatchError> {
        Ok(self.first_match(haystack, at)?.then(|| span(self.ovector()[0], self.ovector()[1])))
    }

    fn new_captures(&self) -> Result<Pcre2Captures, MatchError> {
        Ok(Pcre2Captures(vec![PCRE2_UNSET; 2 * self.groups]))
    }

    fn capture_count(&self) -> usize {
        self.groups
    }

    fn captures_at(&self, haystack: &[u8], at: usize, caps: &mut Pcre2Captures) -> Result<bool, MatchError> {
        if !self.first_match(haystack, at)? {
            return Ok(false);
        }
        caps.0.clear();
        caps.0.extend_from_slice(self.ovector());
        Ok(true)
    }
}
