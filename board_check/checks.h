#pragma once

// The checks, one function each, every one starting and leaving the board
// with every relay off (the first one turns them off), so that each can run
// whatever an earlier one found. Each takes the session, where every turn
// is kept, and what earlier checks learned.

#include "board_check/board_session.h"
#include "board_check/check_result.h"
#include "board_check/findings.h"

namespace relay::board_check {

// "#TST" gets a status frame, as found and with every relay off.
CheckResult CheckStatus(BoardSession& session, Findings& findings);
// Each relay command gets its frame, and a status after it agrees, bit by bit.
CheckResult CheckRelayCommands(BoardSession& session, Findings& findings);
// "#TX1" and "#TX0" get "@TX1" and "@TX0", and a status after each agrees.
CheckResult CheckAllRelays(BoardSession& session, Findings& findings);
// The same command twice gets two replies and leaves the state as it was.
CheckResult CheckRepeat(BoardSession& session, Findings& findings);
// Nothing but frames came back, in every turn of the session so far.
CheckResult CheckOnlyFrames(BoardSession& session, Findings& findings);
// How long replies took, in every timed turn of the session so far.
CheckResult CheckReplyTime(BoardSession& session, Findings& findings);
// Three commands in one write get three replies in order.
CheckResult CheckBackToBack(BoardSession& session, Findings& findings);
// A command written in two parts 50 ms apart gets its reply.
CheckResult CheckSplit(BoardSession& session, Findings& findings);
// Noise changes nothing and gets no frame; the next command still works.
CheckResult CheckNoise(BoardSession& session, Findings& findings);
// A burst of 100 commands gets 100 replies in order.
CheckResult CheckBurst(BoardSession& session, Findings& findings);
// The relays keep their state while the port is closed and opened again.
CheckResult CheckReopen(BoardSession& session, Findings& findings);
// The speeds of the window's list at which the board answers.
CheckResult CheckBauds(BoardSession& session, Findings& findings);

}  // namespace relay::board_check
