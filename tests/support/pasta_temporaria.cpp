#include "support/pasta_temporaria.hpp"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace talvora::teste {

namespace fs = std::filesystem;

PastaTemporaria::PastaTemporaria() {
    static std::mt19937_64 gerador{std::random_device{}()};
    for (;;) {
        const fs::path p = fs::temp_directory_path() / ("talvora-teste-" + std::to_string(gerador()));
        std::error_code ec;
        if (fs::create_directory(p, ec)) {
            _caminho = p;
            return;
        }
        if (ec) throw std::runtime_error("não foi possível criar a pasta temporária: " + ec.message());
    }
}

PastaTemporaria::~PastaTemporaria() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make everything writable before removing.
    for (auto it = fs::recursive_directory_iterator(_caminho, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ec2;
        if (it->is_directory(ec2) && !it->is_symlink(ec2))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec2);
    }
    fs::permissions(_caminho, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(_caminho, ec);
}

std::string ler_arquivo(const fs::path& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    if (!in) throw std::runtime_error("não foi possível ler " + caminho.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void escrever_arquivo(const fs::path& caminho, const std::string& conteudo) {
    std::ofstream out(caminho, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("não foi possível escrever " + caminho.string());
    out << conteudo;
}

bool criar_link(const std::filesystem::path& alvo, const std::filesystem::path& link) {
    std::error_code erro;
    std::filesystem::create_symlink(alvo, link, erro);
#ifdef _WIN32
    return !erro;
#else
    if (erro) throw std::filesystem::filesystem_error("não foi possível criar o link", alvo, link, erro);
    return true;
#endif
}

}  // namespace talvora::teste
