#pragma once
// A fuzzer's bytes as an NF-e/NFC-e: fuzzed values put into the fields of a valid
// document built by the tests' fixture builder, so that the renderers draw them.
//
// Layout of an input: two control bytes, then fields cut at SEPARADOR_CAMPOS in the order
// of the table in notas_fuzz.cpp; missing fields keep the base document's values.
// Control byte 0: bits 0-5 give the number of items less one (all copies of the fuzzed
// item), bit 6 removes dest, bit 7 the authorisation protocol. Control byte 1 removes,
// from bit 0: tpAmb, qrCode, urlChave, vTotTrib, vTroco, pag, and the first item's prod.
#include <string>
#include <string_view>

#include "support/fixtures.hpp"

namespace talvora::fuzz {

// The XML text of `base` with the fields of `dados` applied.
std::string xml_dos_campos(teste::NotaFixture base, std::string_view dados);

// An input that starts with '<' is a whole document, given to the renderer as it is.
inline bool documento_inteiro(std::string_view dados) { return dados.starts_with('<'); }

}  // namespace talvora::fuzz
