#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <QApplication>
#include <QComboBox>
#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sim/published_port.h"
#include "sim/simulated_board.h"
#include "tests/support/fake_device_tree.h"
#include "tests/support/temporary_folder.h"
#include "window/qt/unit1.h"

// The panel's window with simulated boards linked into a test device folder
// (never the machine's real /dev), an empty published-ports folder, and a
// device tree and by-id folder of the test's own (never /sys).
class PanelFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts a board and links it into the device folder as `name`; returns the link's path.
  std::string AddBoard(const std::string& name, relay::sim::BoardOptions options = {});
  // The same, and the test's device tree says it is the USB adapter `identity`.
  std::string AddUsbBoard(const std::string& name, const relay::testing::UsbIdentity& identity);
  relay::sim::SimulatedBoard& Board(std::size_t i) { return *boards_.at(i); }
  // Starts a board and publishes it as `name`, as relay-board-sim does.
  void PublishBoard(const std::string& name);
  std::string DevicePath(const std::string& name) const;

  // What the operator does to open a port: presses "Procurar Portas", then
  // "Abrir Porta" on the port the search preselects (the first listed).
  // Fails the test unless the port opens; wrap in ASSERT_NO_FATAL_FAILURE.
  void SearchAndOpen();
  // Links in a board as AddBoard does, then searches and opens it.
  void OpenBoard(const std::string& name = "ttyUSB0", relay::sim::BoardOptions options = {});
  // Types `text` over what a list's edit field shows, as the operator does.
  static void TypeInto(QComboBox* list, const QString& text);
  // Picks item `index` of a list from its drop-down, with the keys.
  static void PickItem(QComboBox* list, int index);
  std::filesystem::path Root() const { return root_.Path(); }
  const relay::serial::DiscoveryPlaces& PlacesForTest() const { return places_; }

  // The shown relays, "1" for on, relay 0 first; "?" where caption and lamps disagree.
  std::string Shown() const;
  QStringList PortListItems() const;
  // The board's line settings read through a descriptor of the test's own.
  static termios LineSettings(const std::string& device);

  std::unique_ptr<relay::window::TForm1> form_;

 private:
  relay::testing::TemporaryFolder root_{"relay-panel-test"};
  relay::serial::DiscoveryPlaces places_;
  std::vector<std::unique_ptr<relay::sim::SimulatedBoard>> boards_;
  std::vector<std::unique_ptr<relay::sim::PublishedPort>> published_;
};
