// Why an open failed, as the port list's hint says it to the operator.
#include "panel/open_failure_text.h"

#include <gtest/gtest.h>

#include <system_error>

namespace relay::panel {
namespace {

// The expected hint is a fixed opening, the device's name, a colon and the reason. A missing file
// and a missing device share one reason, since the operator sees the same thing: no port.
TEST(OpenFailureHint, SaysTheUsualCausesInTheOperatorsWords) {
  const struct {
    std::errc why;
    const char* reason;
  } cases[] = {
      {std::errc::no_such_file_or_directory,
       "a porta não existe (o cabo ou o adaptador está ligado?)"},
      {std::errc::no_such_device, "a porta não existe (o cabo ou o adaptador está ligado?)"},
      {std::errc::permission_denied, "sem permissão para abrir a porta"},
      {std::errc::device_or_resource_busy,
       "a porta está em uso por outro programa (feche-o e tente de novo)"},
      {std::errc::inappropriate_io_control_operation, "não é uma porta serial"},
      {std::errc::io_error, "nenhum aparelho responde nesta porta"},
  };
  for (const auto& row : cases)
    EXPECT_EQ(OpenFailureHint("COM3", std::make_error_code(row.why)),
              std::string("Não foi possível abrir COM3: ") + row.reason);
}

// A cause the table leaves out is said in the system's words, never dropped.
TEST(OpenFailureHint, SaysAnyOtherCauseInTheSystemsWords) {
  // timed_out is not among the causes listed above, so it takes the fallback.
  const std::error_code why = std::make_error_code(std::errc::timed_out);
  // The expected text is built from message() and not written out, because its wording depends on
  // the platform's library.
  EXPECT_EQ(OpenFailureHint("/tmp/relay-test/board0", why),
            "Não foi possível abrir /tmp/relay-test/board0: " + why.message());
}

TEST(OpenFailureHint, ThePromptAndAnEmptyTextNameNoPort) {
  const std::error_code why = std::make_error_code(std::errc::no_such_file_or_directory);
  // The prompt is a row of the port list, so its text can reach the hint as if it were a device.
  for (const char* device : {"", "Portas COM:"}) {
    // The missing-file cause is ignored here: with no port named, saying that the port does not
    // exist would mislead.
    EXPECT_EQ(OpenFailureHint(device, why),
              "Nenhuma porta escolhida: escolha uma na lista ou digite o nome dela")
        << device;
    // The line for the terminal is in English and carries neither the program's name nor a line
    // break.
    EXPECT_EQ(OpenFailureLine(device, why),
              "no port chosen: pick one in the port list or type its name")
        << device;
  }
}

}  // namespace
}  // namespace relay::panel
