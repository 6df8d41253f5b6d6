#pragma once

// Runs another program and takes what it prints, for the Windows tests: a
// Windows program, or under Wine a Linux one (Wine starts a Linux program
// that a Windows one asks for by its Z: path, handing it the standard handles
// that are files as descriptors), which is how these tests read a
// pseudo-terminal's settings from the Linux side.

#include <string>
#include <vector>

namespace relay::testing {

struct ProgramResult {
  bool started = false;
  unsigned long exit_code = 0;
  std::string output;  // standard output; standard error goes to the test's
};

// `program` is a Windows path; `command_line` is the whole line, program name
// first, quoted as the program expects; `extra_env` is added to this
// process's environment ("NAME=value", replacing any NAME already set).
ProgramResult RunProgram(const std::string& program, const std::string& command_line,
                         const std::vector<std::string>& extra_env = {});

// Under Wine: runs `command` through Linux's sh, with its standard output
// taken as above. Wine neither waits for a Linux program it started nor learns
// its exit status (the process handle it gives back is signalled at once), so
// the shell ends the output with a line of its own, "exit N", which is waited
// for and taken off; kNoExitLine as the status when it never came.
inline constexpr unsigned long kNoExitLine = 0xFFFF'FFFF;
ProgramResult RunLinuxCommand(const std::string& command);

// The Windows path under which Wine's Z: drive shows a Linux path.
std::string WinePathOf(const std::string& linux_path);

// True when this process runs under Wine rather than on Windows itself.
bool RunningUnderWine();

}  // namespace relay::testing
