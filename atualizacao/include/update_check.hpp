#pragma once
// Asks the maker's update service whether a newer version is published.
#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace talvora {

// The update service's address, and the product's own page when the version file names none.
inline constexpr std::string_view UPDATE_HOST = "https://atualizacoes.quenfor.com.br";
static_assert(UPDATE_HOST.starts_with("https://"), "the check speaks HTTPS only");

inline constexpr std::string_view _CAMINHO_VERSAO = "/version.json";
// UPDATE_HOST followed by _CAMINHO_VERSAO, joined by the compiler so the host is written once.
inline constexpr auto _TEXTO_VERSION_URL = [] {
    std::array<char, UPDATE_HOST.size() + _CAMINHO_VERSAO.size()> texto{};
    std::copy(_CAMINHO_VERSAO.begin(), _CAMINHO_VERSAO.end(),
              std::copy(UPDATE_HOST.begin(), UPDATE_HOST.end(), texto.begin()));
    return texto;
}();
inline constexpr std::string_view VERSION_URL(_TEXTO_VERSION_URL.data(), _TEXTO_VERSION_URL.size());

inline constexpr long TIMEOUT = 4;  // seconds, for each connection attempt and each wait for data

// The whole check, from name resolution to the last byte, ends after this many seconds: a
// server that trickles its answer never keeps the update thread for longer.
inline constexpr long TEMPO_TOTAL = 30;
// A larger body ends the check: a version file has a few hundred bytes, and an endless one
// must not fill the memory.
inline constexpr std::size_t CORPO_MAXIMO = 4u << 20;

struct InfoAtualizacao {
    nlohmann::json objeto;  // the whole version file, as decoded
    std::string versao;     // the text form of its "versao" member
};

// The version file when its "versao" is newer than `versao_atual`; nothing otherwise and
// on every failure. Never throws, shows and logs nothing.
std::optional<InfoAtualizacao> verificar_atualizacao(const std::string& versao_atual);

// The page that offers the new version: the file's "url" when it is a text that is not
// empty, otherwise UPDATE_HOST. The address is not checked any further.
std::string pagina_atualizacao(const InfoAtualizacao& info);

// ---- The module's own steps, declared here for its tests ----

// How long the whole check may take and how large a body it takes.
struct LimitesVerificacao {
    long tempo_total_s = TEMPO_TOTAL;
    std::size_t corpo_maximo = CORPO_MAXIMO;
};

// verificar_atualizacao against `url`. An empty `ca_extra` trusts the system's certificates;
// otherwise the CA certificates in that PEM file are the only ones trusted. Never throws.
std::optional<InfoAtualizacao> _verificar_atualizacao_em(const std::string& url, const std::string& versao_atual,
                                                         const std::string& ca_extra,
                                                         const LimitesVerificacao& limites = {});

// The published version as the update banner shows it: one line of at most
// VERSAO_EXIBIDA_MAXIMA characters (a longer text is cut and ends in "…"), without control
// characters, line or paragraph separators or the marks that reorder text; trimmed.
inline constexpr std::size_t VERSAO_EXIBIDA_MAXIMA = 40;
std::string versao_para_exibir(std::string_view versao);

// A version file's body decoded: strict UTF-8 without a byte-order mark, then JSON whose top
// level is an object nested at most 100 levels deep. Nothing when it is not.
std::optional<InfoAtualizacao> _ler_arquivo_versao(std::string_view corpo);

// A version as its sequence of whole numbers. Each piece is held as its canonical decimal
// text ("0", "12", "-3": no leading zeros, no "+", no "-0"), so pieces of any length compare
// exactly; a piece that is not a whole number is "0".
std::vector<std::string> _versao_tupla(std::string_view v);

// Numeric comparison, piece by piece from the left; a proper prefix is the smaller.
std::strong_ordering _comparar_versoes(const std::vector<std::string>& a, const std::vector<std::string>& b);

}  // namespace talvora
