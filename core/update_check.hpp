#pragma once
// Asks the maker's update service whether a newer version is published.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace talvora {

inline constexpr std::string_view UPDATE_HOST = "https://atualizacoes.quenfor.com.br";
inline constexpr std::string_view VERSION_URL = "https://atualizacoes.quenfor.com.br/version.json";
inline constexpr long TIMEOUT = 4;  // seconds, for each connection attempt and each wait for data

struct InfoAtualizacao {
    nlohmann::json objeto;  // the whole version file, as decoded
    std::string versao;     // the text form of its "versao" member
};

// The version file when its "versao" is newer than `versao_atual`; nothing otherwise and
// on every failure. Never throws, shows and logs nothing.
std::optional<InfoAtualizacao> verificar_atualizacao(const std::string& versao_atual);

} // namespace talvora
