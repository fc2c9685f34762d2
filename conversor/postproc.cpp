#include "postproc.hpp"

#include "caminhos.hpp"
#include "erro.hpp"
#include "plataforma.hpp"

// qpdf 11: use std::shared_ptr only, without the old PointerHolder.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/ClosedFileInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFWriter.hh>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace talvora {

namespace {

// A system error as the user reads it; the common ones in Portuguese.
std::string _motivo_sistema(std::error_code erro) {
    if (erro == std::errc::no_such_file_or_directory) return "arquivo ou pasta não encontrado";
    if (erro == std::errc::permission_denied || erro == std::errc::operation_not_permitted) return "permissão negada";
    if (erro == std::errc::is_a_directory) return "é uma pasta";
    if (erro == std::errc::no_space_on_device) return "não há espaço no disco";
    return erro.message();
}

// The reason of a failure without the file name and offset that qpdf puts in front of
// it: our message names the path itself.
std::string _motivo(const std::exception& e) {
    if (auto qpdf = dynamic_cast<const QPDFExc*>(&e)) return qpdf->getMessageDetail();
    if (auto sistema = dynamic_cast<const QPDFSystemError*>(&e))
        return _motivo_sistema(std::error_code(sistema->getErrno(), std::generic_category()));
    if (auto sistema = dynamic_cast<const std::system_error*>(&e)) return _motivo_sistema(sistema->code());
    return e.what();
}

// One input, read and parsed. The document stays alive, and its file reachable, until
// the output is written: qpdf copies stream data from the source only while writing.
// ClosedFileInputSource keeps the file closed between reads, so a merge of thousands of
// inputs never holds thousands of open files.
struct _Entrada {
    std::shared_ptr<ClosedFileInputSource> fonte;
    std::unique_ptr<QPDF> pdf = std::make_unique<QPDF>();
};

void _anexar(const std::string& caminho, _Entrada& entrada, QPDFPageDocumentHelper& saida) {
    try {
        std::error_code erro;
        if (std::filesystem::is_directory(caminho_de_utf8(caminho), erro)) throw Erro("é uma pasta");
        entrada.fonte = std::make_shared<ClosedFileInputSource>(caminho.c_str());
        entrada.fonte->stayOpen(true);
        entrada.pdf->setSuppressWarnings(true);
        entrada.pdf->processInputSource(entrada.fonte);
        std::vector<QPDFPageObjectHelper> paginas = QPDFPageDocumentHelper(*entrada.pdf).getAllPages();
        if (paginas.empty()) throw Erro("o documento não tem páginas");
        for (QPDFPageObjectHelper& pagina : paginas) saida.addPage(pagina, false);
        entrada.fonte->stayOpen(false);
    } catch (const std::exception& e) {
        throw Erro("Não foi possível ler o PDF '" + caminho + "': " + _motivo(e));
    }
}

// qpdf works around damage it meets while opening an input, copying its pages or reading
// their contents while writing: an object it cannot read becomes a warning and, silently,
// an empty page. An input that needed any such repair fails the merge, so no invoice is
// lost from it unnoticed.
std::optional<std::string> _falha_de_leitura(const std::vector<std::string>& caminhos,
                                             const std::vector<_Entrada>& entradas) {
    for (std::size_t i = 0; i < entradas.size(); ++i) {
        if (!entradas[i].pdf->anyWarnings()) continue;
        const std::vector<QPDFExc> avisos = entradas[i].pdf->getWarnings();
        return "Não foi possível ler o PDF '" + caminhos[i] + "': " + _motivo(avisos.front());
    }
    return std::nullopt;
}

// Writes `saida` to a new file beside `destino` and renames it over `destino` only once
// it is complete and `conferir` finds nothing wrong, so a failure at any point leaves an
// existing destination as it was. The new file takes the permissions of the one it
// replaces (a private temporary file stays private).
void _gravar_substituindo(QPDFWriter& escritor, const std::string& destino,
                          const std::function<std::optional<std::string>()>& conferir) {
    std::filesystem::path alvo = caminho_de_utf8(destino);
    std::filesystem::path pasta = alvo.parent_path();
    std::string temporario;
    try {
        temporario = plataforma::criar_exclusivo_em(utf8_de_caminho(pasta),
                                                    "." + utf8_de_caminho(alvo.filename()) + ".", ".tmp");
    } catch (const std::system_error& e) {
        throw Erro("Não foi possível gravar o PDF '" + destino + "': " + _motivo(e));
    }
    std::optional<std::string> falha;
    try {
        escritor.setOutputFilename(temporario.c_str());
        escritor.write();
        falha = conferir();
        if (!falha) {
            std::error_code sem_destino;
            const auto anterior = std::filesystem::status(alvo, sem_destino);
            if (!sem_destino && std::filesystem::exists(anterior))
                std::filesystem::permissions(caminho_de_utf8(temporario), anterior.permissions(), sem_destino);
            std::filesystem::rename(caminho_de_utf8(temporario), alvo);
            return;
        }
    } catch (const std::exception& e) {
        falha = "Não foi possível gravar o PDF '" + destino + "': " + _motivo(e);
    }
    std::error_code ignorado;
    std::filesystem::remove(caminho_de_utf8(temporario), ignorado);
    throw Erro(*falha);
}

}  // namespace

void unir_pdfs(const std::vector<std::string>& caminhos, const std::string& destino) {
    if (caminhos.empty()) throw Erro("Nenhum PDF para unir.");
    // The inputs outlive the output document, which refers to their objects until written.
    std::vector<_Entrada> entradas(caminhos.size());
    QPDF saida;
    saida.emptyPDF();
    saida.setSuppressWarnings(true);
    QPDFPageDocumentHelper paginas(saida);
    for (std::size_t i = 0; i < caminhos.size(); ++i) _anexar(caminhos[i], entradas[i], paginas);

    QPDFWriter escritor(saida);
    // Never below the newest input's version, whose features the pages may use.
    for (const _Entrada& entrada : entradas)
        escritor.setMinimumPDFVersion(entrada.pdf->getPDFVersion(), entrada.pdf->getExtensionLevel());
    _gravar_substituindo(escritor, destino, [&] { return _falha_de_leitura(caminhos, entradas); });
}

void imprimir_arquivo(const std::string& caminho) { plataforma::imprimir_com_sistema(caminho); }

void imprimir_varios(const std::vector<std::string>& caminhos) {
    // Without a printer nothing is merged: no time spent, no temporary file.
    if (!plataforma::impressora_padrao()) throw Erro(plataforma::SEM_IMPRESSORA_PADRAO);
    const std::string temporario = plataforma::criar_temporario_exclusivo(".pdf");
    const auto remover = [&] {
        std::error_code ignorado;
        std::filesystem::remove(caminho_de_utf8(temporario), ignorado);
    };
    try {
        unir_pdfs(caminhos, temporario);
        imprimir_arquivo(temporario);
    } catch (...) {
        remover();
        throw;
    }
    if (!plataforma::IMPRESSAO_LE_O_ARQUIVO_DEPOIS) remover();
}

}  // namespace talvora
