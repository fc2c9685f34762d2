#pragma once
// The converter's inner pieces, shared by its source files and reached by the tests and
// benchmarks that link talvora_conversor_interno; the window and the tools see only the
// public headers.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "caminhos.hpp"
#include "plataforma.hpp"
#include "processor.hpp"

namespace talvora {

// The output base name of an input path: the file name (after the last folder separator;
// with `windows` both \ and / separate and a leading drive such as C: is dropped) without
// its last extension. The extension runs from the last dot to the end, unless only dots
// stand before that dot: a.b.xml -> a.b, nota. -> nota, a..xml -> a., .xml -> .xml.
// Elsewhere \ is an ordinary character of a file name.
std::string _nome_base(std::string_view caminho, bool windows = plataforma::SEPARADORES_WINDOWS);

// The first free name among `base`.pdf (n = 1), `base` (2).pdf, `base` (3).pdf, ...,
// starting at number `n`; `n` is left at the number of the name returned. A name is taken
// when anything exists under it, a dangling symbolic link included; a name that cannot be
// examined counts as free. Never throws for the file system.
std::filesystem::path _primeiro_nome_livre(const std::filesystem::path& pasta, const std::string& base,
                                           unsigned long long& n);

// The output path for `base` in `pasta_saida`: _primeiro_nome_livre from number 1.
std::string _nome_saida_unico(const std::string& pasta_saida, const std::string& base);

// Creates `caminho` only when nothing exists under that name (a symbolic link is never
// followed) and writes `dados` into it. Returns false, touching nothing, when the name is
// taken. Any other failure throws std::system_error naming the path; a file it created
// and could not fill is removed again.
bool _criar_exclusivo(const std::filesystem::path& caminho, std::string_view dados);

// Writes `dados` under the first free name for `base` in `pasta_saida` and returns its
// path; a name that another program takes between the check and the creation is skipped.
// Throws std::system_error when the file cannot be created or written.
std::string _gravar_com_nome_livre(const std::string& pasta_saida, const std::string& base, std::string_view dados);

// One input loaded and rendered in memory, before it has a name: the PDF bytes, or the
// message of the stage that failed. Never throws.
struct _Conversao {
    bool ok = false;
    std::string mensagem;  // the success text, or the failure as the user reads it
    std::string pdf;       // the bytes, when ok
};
_Conversao _converter(const std::string& caminho_xml) noexcept;

// Writes a converted input into `pasta_saida` and makes its result. Never throws.
ResultadoItem _concluir(const std::string& caminho_xml, _Conversao conversao, const std::string& pasta_saida) noexcept;

}  // namespace talvora
