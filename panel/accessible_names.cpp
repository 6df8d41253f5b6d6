/*
 * Serves Portuguese accessibility texts in two ways: fixed ones as a view of a constant table,
 * relay ones built afresh from the caller's number and state, with nothing kept between calls.
 */
#include "panel/accessible_names.h"

#include <array>

namespace relay::panel {

namespace {

// Bevel numbers do not follow relay numbers: Bevel7 is relay 0, Bevel2 relay 3.
constexpr std::array kFixedTexts{
    AccessibleText{"sComboBox1", "Portas COM"},
    AccessibleText{"sComboBox2", "Baud Rate (bps)"},
    AccessibleText{"RichEdit1", "Console", "Comandos enviados em roxo, bytes recebidos em verde"},
    AccessibleText{"Panel1", "TX: cor do texto enviado"},
    AccessibleText{"Panel2", "RX: cor do texto recebido"},
    AccessibleText{"Bevel7", "Relé 0"},
    AccessibleText{"Bevel6", "Relé 1"},
    AccessibleText{"Bevel4", "Relé 2"},
    AccessibleText{"Bevel2", "Relé 3"},
};

// The number is not range-checked; the table's Bevel entries repeat this wording by hand, so
// change both together.
std::string Relay(int relay) { return "Relé " + std::to_string(relay); }

}  // namespace

std::span<const AccessibleText> FixedAccessibleTexts() { return kFixedTexts; }

// The verb is the opposite of the state: relay 2 shown on gives "Desligar o Relé 2".
std::string RelayButtonName(int relay, bool shown_on) {
  return (shown_on ? "Desligar o " : "Ligar o ") + Relay(relay);
}

std::string RelayStateText(int relay, bool shown_on) {
  return Relay(relay) + (shown_on ? ": ligado" : ": desligado");
}

std::string OnLampName(int relay) { return "Lâmpada verde do " + Relay(relay); }
std::string OffLampName(int relay) { return "Lâmpada vermelha do " + Relay(relay); }

}  // namespace relay::panel
