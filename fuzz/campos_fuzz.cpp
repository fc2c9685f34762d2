#include "campos_fuzz.hpp"

#include "support/fixtures.hpp"
#include "text_utils.hpp"

namespace talvora::fuzz {

namespace {

bool _permitido_em_xml(char32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

}  // namespace

std::vector<std::string> dividir_campos(std::string_view dados) {
    std::vector<std::string> campos;
    for (;;) {
        const std::size_t fim = dados.find(SEPARADOR_CAMPOS);
        campos.emplace_back(dados.substr(0, fim));
        if (fim == std::string_view::npos) return campos;
        dados.remove_prefix(fim + 1);
    }
}

std::string texto_xml(std::string_view bytes) {
    std::string saida;
    saida.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const char32_t cp = ler_codepoint(bytes, pos);
        if (!_permitido_em_xml(cp)) continue;
        if (cp == '>' && saida.ends_with("]]")) continue;
        anexar_utf8(saida, cp);
    }
    return saida;
}

std::string elemento_xml(std::string_view tag, std::string_view texto) {
    return "<" + std::string(tag) + ">" + teste::escapar_xml(texto) + "</" + std::string(tag) + ">";
}

}  // namespace talvora::fuzz
