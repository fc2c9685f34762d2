#pragma once
// A tmpfs of a given size mounted over a folder for as long as the object lives: a disk
// that really fills up. Needs root and the right to mount; empty (false) otherwise, with
// the reason in motivo().
#include <filesystem>
#include <string>

namespace talvora::teste {

class DiscoPequeno {
public:
    DiscoPequeno(const std::filesystem::path& pasta, const std::string& tamanho);
    ~DiscoPequeno();
    DiscoPequeno(const DiscoPequeno&) = delete;
    DiscoPequeno& operator=(const DiscoPequeno&) = delete;

    explicit operator bool() const { return _montado; }
    // Why it could not be mounted, for the test's skip message.
    const std::string& motivo() const { return _motivo; }

private:
    std::filesystem::path _pasta;
    bool _montado = false;
    std::string _motivo;
};

}  // namespace talvora::teste
