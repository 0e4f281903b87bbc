// How long a test waits for work it started (the jobs of a pool, a picture written, a reply):
// a limit that no machine reaches however busy it is, so that reaching it means the work
// hung. How quick the work is, is for the benches to tell.
#pragma once

constexpr int kHangLimitMs = 120000;
