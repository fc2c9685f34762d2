#pragma once
// The update check's own steps, shared with the tests and fuzz targets that link
// talvora_atualizacao_interno: the check against any address and trust, the decoding of a
// version file, and the comparison of versions. The window sees only update_check.hpp.
#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update_check.hpp"

namespace talvora {

// How long the whole check may take and how large a version file it takes.
struct LimitesVerificacao {
    long tempo_total_s = TEMPO_MAXIMO_VERIFICACAO;
    std::size_t corpo_maximo = TAMANHO_MAXIMO_ARQUIVO_VERSAO;
};

// verificar_atualizacao against `url`. An empty `ca_extra` trusts the system's certificates;
// otherwise the CA certificates in that PEM file are the only ones trusted. Never throws.
std::optional<InfoAtualizacao> _verificar_atualizacao_em(const std::string& url, const std::string& versao_atual,
                                                         const std::string& ca_extra,
                                                         const LimitesVerificacao& limites = {});

// A version file's body decoded: strict UTF-8 without a byte-order mark, then JSON whose top
// level is an object nested at most 100 levels deep. Nothing when it is not. May throw
// std::bad_alloc.
std::optional<InfoAtualizacao> _ler_arquivo_versao(std::string_view corpo);

// A version as its sequence of whole numbers. Each piece is held as its canonical decimal
// text ("0", "12", "-3": no leading zeros, no "+", no "-0"), so pieces of any length compare
// exactly; a piece that is not a whole number is "0".
std::vector<std::string> _versao_tupla(std::string_view v);

// Numeric comparison, piece by piece from the left; a proper prefix is the smaller.
std::strong_ordering _comparar_versoes(const std::vector<std::string>& a, const std::vector<std::string>& b);

}  // namespace talvora
