// The printer device on the print spooler: the spooler checks and their error numbers, one
// job per report, the printer dialog, and one report through a real CUPS server with a PDF
// printer.
#include "presentation/printer.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "console/console.h"
#include "tests/support/prediction_run.h"
#include "tests/support/scripted.h"
#include "presentation/report.h"
#include "tests/presentation/fake_spooler.h"
#include "datafile/errors.h"

namespace zorval {
namespace {

using namespace std::chrono_literals;
using testing::FakeSpooler;

TEST(Spooler, DefaultDestinationFromLpstat) {
  struct Case {
    const char* output;
    const char* name;
    bool accepting;
  };
  const Case cases[] = {
      {"scheduler is running\nsystem default destination: PDF\nPDF accepting requests since Mon\n", "PDF", true},
      {"system default destination: PDF\nPDF not accepting requests since Mon -\n\tRejecting Jobs\n", "PDF", false},
      {"scheduler is running\nno system default destination\nPDF accepting requests since Mon\n", "", false},
      {"system default destination: PDF/draft\nPDF accepting requests since Mon\n", "PDF/draft", true},
      {"system default destination: Remote\nOther not accepting requests since Mon\n", "Remote", true},
      {"system default destination: PDF\nPDF2 not accepting requests since Mon\nPDF accepting requests\n", "PDF", true},
  };
  for (const Case& c : cases) {
    const DestinationStatus status = parseDestinationStatus(c.output);
    EXPECT_EQ(status.name, c.name) << c.output;
    EXPECT_EQ(status.accepting, c.accepting) << c.output;
  }
}

LinePrinter::Settings quickSettings() {
  LinePrinter::Settings settings;
  settings.checkTimeout = 400ms;
  settings.submitTimeout = 400ms;
  return settings;
}

// The error number a call throws, or 0 when it returns.
template <typename Call>
int errorOf(Call call) {
  try {
    call();
  } catch (const NumberedError& error) {
    return static_cast<int>(error.number());
  }
  return 0;
}

TEST(Spooler, ProblemsFoundAtTheFirstOpening) {
  struct Case {
    const char* what;
    FakeSpooler::Behaviour behaviour;
    int number;
  };
  FakeSpooler::Behaviour noLp;
  noLp.haveLp = false;
  FakeSpooler::Behaviour noLpstat;
  noLpstat.haveLpstat = false;
  FakeSpooler::Behaviour noScheduler;
  noScheduler.lpstatOutput = "scheduler is not running\n";
  FakeSpooler::Behaviour noDefault;
  noDefault.lpstatOutput = "scheduler is running\nno system default destination\nQ accepting requests since Mon\n";
  FakeSpooler::Behaviour rejecting;
  rejecting.lpstatOutput =
      "scheduler is running\nsystem default destination: Q\nQ not accepting requests since Mon -\n\tRejecting Jobs\n";
  FakeSpooler::Behaviour slow;
  slow.lpstatSleepSeconds = 5;
  const Case cases[] = {
      {"ready", FakeSpooler::Behaviour{}, 0},
      {"no lp", noLp, 68},
      {"no lpstat", noLpstat, 68},
      {"no scheduler", noScheduler, 68},
      {"no default destination", noDefault, 68},
      {"destination refuses jobs", rejecting, 25},
      {"lpstat does not answer", slow, 24},
  };
  for (const Case& c : cases) {
    FakeSpooler spooler(c.behaviour);
    LinePrinter printer(quickSettings());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf([&] { printer.open(); }), c.number) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << c.what << ": the check must not hang";
    EXPECT_TRUE(spooler.arguments().empty()) << c.what << ": nothing is submitted at the opening";
  }
}

TEST(Spooler, ProblemsAtTheSubmission) {
  FakeSpooler::Behaviour refuses;
  refuses.lpExitStatus = 1;
  FakeSpooler::Behaviour slow;
  slow.lpSleepSeconds = 5;
  FakeSpooler::Behaviour deaf;
  deaf.lpReadsInput = false;
  struct Case {
    const char* what;
    FakeSpooler::Behaviour behaviour;
    bool removeLp;
    std::size_t lines;
    int number;
  };
  const Case cases[] = {
      {"lp refuses the job", refuses, false, 3, 57},
      {"lp does not finish", slow, false, 3, 24},
      {"lp gone since the opening", FakeSpooler::Behaviour{}, true, 3, 68},
      // More than a pipe holds: writing fails with a broken pipe, which must not end the program.
      {"lp stops reading", deaf, false, 20000, 57},
  };
  for (const Case& c : cases) {
    FakeSpooler spooler(c.behaviour);
    LinePrinter printer(quickSettings());
    printer.open();
    for (std::size_t i = 0; i < c.lines; ++i) printer.printLine("  15      03:47   +5.6      10:12   -0.4      16:30   +6.1");
    printer.close();
    if (c.removeLp) spooler.removeLp();
    EXPECT_EQ(errorOf([&] { printer.submit(); }), c.number) << c.what;
    EXPECT_TRUE(printer.jobText().empty()) << c.what;
  }
}

TEST(Spooler, OpeningsAddToOneJobSubmittedOnce) {
  FakeSpooler spooler;
  LinePrinter printer;
  printer.open();
  printer.printLine("header \xB0\xB2");
  printer.close();
  for (const char* day : {"day 1", "day 2"}) {
    printer.open();
    printer.printLine(day);
    printer.close();
  }
  EXPECT_TRUE(spooler.arguments().empty()) << "nothing goes to lp before the submission";
  printer.open();
  printer.printLine();
  printer.printLine("legend");
  printer.submit();
  ASSERT_EQ(spooler.jobs().size(), 1u);
  EXPECT_EQ(spooler.jobs()[0], "header ░▓\r\nday 1\r\nday 2\r\n\r\nlegend\r\n");
  EXPECT_EQ(spooler.arguments()[0], "-s\n-t\nTide predictions\n");
  EXPECT_FALSE(printer.isOpen());
  EXPECT_EQ(errorOf([&] { printer.printLine("after"); }), 52) << "a closed device takes no lines";
}

TEST(Spooler, CommandsMoveLargeInputAndOutputWithoutDeadlock) {
  std::string big;
  for (int i = 0; i < 40000; ++i) big += "line " + std::to_string(i) + "\n";
  const CommandResult result = runCommand({"/bin/cat"}, big, 10s);
  EXPECT_TRUE(result.succeeded());
  EXPECT_EQ(result.output, big);
  const CommandResult missing = runCommand({"/nonexistent/lp"}, "x", 1s);
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(missing.succeeded());
}

// --- The printer dialog after a failure ---

PredictionRun smallRun() {
  PredictionRun run = testing::predictionRun(1, 15, 1995, 1);
  testing::placeAtSeattle(run);
  const TideEvent day[] = {{3, 47, 5.6f}, {10, 12, -0.4f}, {16, 30, 6.1f}, {22, 55, 1.2f}};
  for (int d = 0; d < 4; ++d)
    for (const TideEvent& e : day) run.prediction.events.events[static_cast<std::size_t>(++run.prediction.events.eventCount)] = e;
  return run;
}

TEST(PrinterDialog, ShownForFailuresAtTheHeaderAndAtTheSubmission) {
  FakeSpooler::Behaviour noSpooler;
  noSpooler.haveLp = false;
  noSpooler.haveLpstat = false;
  FakeSpooler::Behaviour refuses;
  refuses.lpExitStatus = 2;
  struct Case {
    const char* what;
    FakeSpooler::Behaviour behaviour;
    int row;
    const char* text;
    int readyRow;
  };
  const Case cases[] = {
      {"no spooler", noSpooler, 4, "                          AN ERROR OCCURRED 68", 6},
      {"lp refuses", refuses, 4, "                           An ERROR occurred.", 8},
  };
  for (const Case& c : cases) {
    FakeSpooler spooler(c.behaviour);
    ScriptedFrontEnd frontEnd;
    frontEnd.keys("xR");
    Console console(frontEnd);
    EXPECT_FALSE(printReport(console, smallRun())) << c.what;
    EXPECT_EQ(frontEnd.keysLeft(), 0u) << c.what << ": waits for R, ignoring other keys";
    ASSERT_FALSE(frontEnd.snapshots().empty());
    const Snapshot& shown = frontEnd.snapshots().front();
    EXPECT_EQ(shown.row(c.row).substr(0, std::string(c.text).size()), c.text) << c.what;
    EXPECT_EQ(shown.text(c.readyRow, 27, 20), "Press <R> when ready") << c.what;
  }
}

// --- Through a real CUPS server with a PDF printer ---

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folders cups-pdf writes to: its Out setting with ${HOME} of this user, and the folder
// of anonymous jobs.
std::vector<std::filesystem::path> pdfFolders() {
  std::string out = "${HOME}/PDF";
  std::istringstream conf(readAll("/etc/cups/cups-pdf.conf"));
  for (std::string line; std::getline(conf, line);) {
    if (line.rfind("Out ", 0) == 0) out = line.substr(4);
  }
  const passwd* user = ::getpwuid(::geteuid());
  const std::string home = user != nullptr ? user->pw_dir : "/root";
  if (const std::size_t at = out.find("${HOME}"); at != std::string::npos) out.replace(at, 7, home);
  return {out, "/var/spool/cups-pdf/ANONYMOUS"};
}

// The PDF files there with their modification times (cups-pdf reuses a name for the same
// job title, so a new job may replace an older file).
std::map<std::filesystem::path, std::filesystem::file_time_type> pdfFiles() {
  std::map<std::filesystem::path, std::filesystem::file_time_type> files;
  for (const auto& folder : pdfFolders()) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (entry.path().extension() == ".pdf") files[entry.path()] = entry.last_write_time(error);
    }
  }
  return files;
}

std::string collapseBlanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

TEST(PrinterThroughCups, ReportBecomesOnePdfWithItsText) {
  const CommandResult lpstat = runCommand({"lpstat", "-r", "-d", "-a"}, {}, 10s, true);
  const DestinationStatus destination = parseDestinationStatus(lpstat.output);
  if (!lpstat.succeeded() || lpstat.output.find("scheduler is running") == std::string::npos ||
      destination.name.empty() || !destination.accepting) {
    GTEST_SKIP() << "no CUPS scheduler with an accepting default destination (run tests/presentation/cups-setup.sh)";
  }
  const CommandResult device = runCommand({"lpstat", "-v", destination.name}, {}, 10s, true);
  if (device.output.find("cups-pdf:") == std::string::npos) {
    GTEST_SKIP() << "the default destination " << destination.name << " is not a cups-pdf printer";
  }
  if (!runCommand({"pdftotext", "-v"}, {}, 10s).started) GTEST_SKIP() << "pdftotext is not installed";
  // The stock text filter embeds fonts that pdftotext cannot read back.
  if (!std::filesystem::exists("/etc/cups/zorval-text.convs")) {
    GTEST_SKIP() << "the text filter of tests/presentation/cups-setup.sh is not installed";
  }

  const auto before = pdfFiles();
  ScriptedFrontEnd frontEnd;
  Console console(frontEnd);
  ASSERT_TRUE(printReport(console, smallRun()));

  // Wait for one new PDF and for its size to settle.
  std::filesystem::path pdf;
  std::uintmax_t lastSize = 0;
  const auto deadline = std::chrono::steady_clock::now() + 90s;
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(250ms);
    std::vector<std::filesystem::path> fresh;
    for (const auto& [file, written] : pdfFiles()) {
      const auto old = before.find(file);
      if (old == before.end() || old->second != written) fresh.push_back(file);
    }
    if (fresh.empty()) continue;
    ASSERT_EQ(fresh.size(), 1u) << "one report is one job";
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(fresh[0], error);
    if (!error && size > 0 && size == lastSize) {
      pdf = fresh[0];
      break;
    }
    lastSize = error ? 0 : size;
  }
  ASSERT_FALSE(pdf.empty()) << "no PDF appeared in the cups-pdf folders";
  const CommandResult text = runCommand({"pdftotext", "-layout", pdf.string(), "-"}, {}, 30s);
  std::filesystem::remove(pdf);
  ASSERT_TRUE(text.succeeded()) << text.errors;
  const std::string words = collapseBlanks(text.output);
  for (const char* expected : {
           "Puget Sound: SEATTLE",
           "Latitude: +47 deg 36 min Long: -122 deg 20 min",
           "Referencestation: SEATTLE",
           "January 1995 Times are UTC -8 hours All heights are in ft",
           "Day Moon Time Height Time Height Time Height Time Height",
           "15 03:47 +5.6 10:12 -0.4 16:30 +6.1 22:55 +1.2",
           // Characters beyond Latin-1 (the moon marks) come back as "?" through that filter.
           "New Moon= ?? First Quarter= ?? Full Moon= ?? Third Quarter= ??",
       }) {
    EXPECT_NE(words.find(expected), std::string::npos) << expected << "\nin:\n" << text.output;
  }
}

}  // namespace
}  // namespace zorval
