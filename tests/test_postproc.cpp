#include <gtest/gtest.h>

#ifndef _WIN32
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "erro.hpp"
#include "plataforma.hpp"
#include "postproc.hpp"
#include "support/ambiente.hpp"
#ifndef _WIN32
#include "support/cups_particular.hpp"
#include "support/disco_pequeno.hpp"
#endif
#include "support/entradas_especiais.hpp"
#include "support/leitura_pdf.hpp"
#include "support/mensagens.hpp"
#include "support/pasta_temporaria.hpp"
#include "support/pdf_minimo.hpp"
#include "support/processos.hpp"

using namespace talvora;
using namespace talvora::teste;
namespace fs = std::filesystem;

namespace {

// zlib's compression of "BT /F1 10 Tf 10 811.89 Td (X p1) Tj ET", an A4 page's text.
std::string zlib_do_texto() {
    const char* hex = "789c730a51d0773354303450084903911686867a16960a21290a1a110a05869a0a21590aae21009fc3088b";
    std::string bytes;
    for (const char* c = hex; *c; c += 2) bytes += static_cast<char>(std::stoi(std::string(c, 2), nullptr, 16));
    return bytes;
}

// Pages named "<doc> p<k>", with the given sizes.
std::vector<PaginaTexto> paginas_de(const std::string& doc, std::vector<std::pair<double, double>> tamanhos) {
    std::vector<PaginaTexto> paginas;
    for (std::size_t k = 0; k < tamanhos.size(); ++k)
        paginas.push_back({tamanhos[k].first, tamanhos[k].second, doc + " p" + std::to_string(k + 1)});
    return paginas;
}

const std::pair<double, double> BOBINA{226.77, 600}, A4{595.28, 841.89}, A4_DEITADO{841.89, 595.28};

std::string gravar_pdf(const PastaTemporaria& pasta, const std::string& nome, const std::vector<PaginaTexto>& paginas,
                       const FormaPdf& forma = {}) {
    const fs::path caminho = pasta / nome;
    escrever_arquivo(caminho, pdf_de_textos(paginas, forma));
    return caminho.string();
}

// The text pdftotext finds on each page, without surrounding white space.
std::vector<std::string> textos_por_pagina(const fs::path& pdf) {
    std::vector<std::string> textos;
    const int n = info_pdf(pdf).paginas;
    for (int i = 1; i <= n; ++i) {
        std::string t = texto_pdf(pdf, i);
        t.erase(0, t.find_first_not_of(" \n\f"));
        t.erase(t.find_last_not_of(" \n\f") + 1);
        textos.push_back(t);
    }
    return textos;
}

std::vector<std::pair<double, double>> tamanhos(const fs::path& pdf) {
    std::vector<std::pair<double, double>> lista;
    for (const Pagina& p : info_pdf(pdf).tamanhos) lista.emplace_back(p.largura_pt, p.altura_pt);
    return lista;
}

std::set<std::string> nomes_na_pasta(const fs::path& pasta) {
    std::set<std::string> nomes;
    for (const auto& e : fs::directory_iterator(pasta)) nomes.insert(e.path().filename().string());
    return nomes;
}

#ifndef _WIN32
// Replaces every new ".talvora-*" file of `pasta`, as soon as it appears, by a symbolic link
// to `vitima`, the way another local user could.
class TrocadorDeTemporarios {
public:
    TrocadorDeTemporarios(const fs::path& pasta, const fs::path& vitima)
        : _pasta(pasta), _vitima(vitima), _fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (_fd >= 0 && inotify_add_watch(_fd, pasta.c_str(), IN_CREATE) < 0) {
            close(_fd);
            _fd = -1;
        }
    }
    ~TrocadorDeTemporarios() {
        if (_fd >= 0) close(_fd);
    }
    TrocadorDeTemporarios(const TrocadorDeTemporarios&) = delete;
    TrocadorDeTemporarios& operator=(const TrocadorDeTemporarios&) = delete;
    explicit operator bool() const { return _fd >= 0; }

    void trocar_ate(const std::atomic<bool>& parar, std::atomic<int>& trocas) {
        alignas(inotify_event) char eventos[4096];
        while (!parar) {
            pollfd espera{_fd, POLLIN, 0};
            if (poll(&espera, 1, 10) <= 0) continue;
            const ssize_t n = read(_fd, eventos, sizeof eventos);
            for (ssize_t pos = 0; pos < n;) {
                const auto* evento = reinterpret_cast<const inotify_event*>(eventos + pos);
                pos += static_cast<ssize_t>(sizeof(inotify_event) + evento->len);
                const std::string nome = evento->len ? evento->name : "";
                if (!nome.starts_with(".talvora-")) continue;
                const fs::path temporario = _pasta / nome;
                if (::unlink(temporario.c_str()) == 0 && ::symlink(_vitima.c_str(), temporario.c_str()) == 0) ++trocas;
            }
        }
    }

private:
    fs::path _pasta, _vitima;
    int _fd;
};

#endif

std::optional<std::string> mensagem_de_falha(const std::vector<std::string>& entradas, const std::string& destino) {
    try {
        unir_pdfs(entradas, destino);
    } catch (const Erro& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// pdfinfo prints sizes with two decimals.
void esperar_tamanhos(const fs::path& pdf, const std::vector<std::pair<double, double>>& esperados) {
    const std::vector<std::pair<double, double>> lidos = tamanhos(pdf);
    ASSERT_EQ(lidos.size(), esperados.size());
    for (std::size_t i = 0; i < lidos.size(); ++i) {
        EXPECT_NEAR(lidos[i].first, esperados[i].first, 0.01) << "página " << i + 1;
        EXPECT_NEAR(lidos[i].second, esperados[i].second, 0.01) << "página " << i + 1;
    }
}

}  // namespace

TEST(UnirPdfs, UmPdfDaAsMesmasPaginasETamanhos) {
    PastaTemporaria pasta;
    const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {BOBINA, A4}));
    const fs::path destino = pasta / "Todos os DANFEs.pdf";
    unir_pdfs({a}, destino.string());

    esperar_tamanhos(destino, tamanhos(a));
    EXPECT_EQ(textos_por_pagina(destino), (std::vector<std::string>{"A p1", "A p2"}));
    EXPECT_TRUE(qpdf_ok(destino));
}

TEST(UnirPdfs, PaginasDeTodosNaOrdemDaLista) {
    PastaTemporaria pasta;
    const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {BOBINA}));
    const std::string b = gravar_pdf(pasta, "b.pdf", paginas_de("B", {A4, A4_DEITADO}));
    const std::string c = gravar_pdf(pasta, "c.pdf", paginas_de("C", {A4}));
    const fs::path destino = pasta / "saida.pdf";
    unir_pdfs({a, b, c}, destino.string());

    EXPECT_EQ(info_pdf(destino).paginas, 4);
    EXPECT_EQ(textos_por_pagina(destino), (std::vector<std::string>{"A p1", "B p1", "B p2", "C p1"}));
    esperar_tamanhos(destino, {BOBINA, A4, A4_DEITADO, A4});
    EXPECT_TRUE(qpdf_ok(destino));

    // The same file twice gives its pages twice.
    unir_pdfs({c, a, c}, destino.string());
    EXPECT_EQ(textos_por_pagina(destino), (std::vector<std::string>{"C p1", "A p1", "C p1"}));
    EXPECT_TRUE(qpdf_ok(destino));
}

TEST(UnirPdfs, SubstituiDestinoExistente) {
    PastaTemporaria pasta;
    const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {BOBINA}));
    const std::string b = gravar_pdf(pasta, "b.pdf", paginas_de("B", {A4, A4}));
    const std::string destino = gravar_pdf(pasta, "destino.pdf", paginas_de("Velho", {A4, A4, A4}));
    unir_pdfs({a}, destino);
    EXPECT_EQ(textos_por_pagina(destino), (std::vector<std::string>{"A p1"}));

    // The destination may be one of the inputs: it is read in full before it is replaced.
    unir_pdfs({b, destino}, destino);
    EXPECT_EQ(textos_por_pagina(destino), (std::vector<std::string>{"B p1", "B p2", "A p1"}));
    EXPECT_TRUE(qpdf_ok(destino));
    EXPECT_EQ(nomes_na_pasta(pasta.caminho()), (std::set<std::string>{"a.pdf", "b.pdf", "destino.pdf"}));
}

TEST(UnirPdfs, EntradaIlegivelNaoTocaODestino) {
    struct Caso {
        std::string nome;
        std::optional<std::string> conteudo;  // nullopt: the file does not exist
        std::string motivo;                   // empty: any reason qpdf gives
        bool pasta = false;                   // a folder of that name instead of a file
    };
    const std::string valido = pdf_de_textos(paginas_de("X", {A4}));
    // Opens fine, but the page's content stream cannot be read when it is copied out.
    std::string conteudo_ilegivel = valido;
    conteudo_ilegivel.replace(conteudo_ilegivel.find(" 0 obj\n<< /Length"), 6, " 0 xbj");
    // Parse fine and copy "successfully": only decoding the data shows the damage.
    FormaPdf lixo_comprimido, zlib_cortado, imagem_lixo;
    lixo_comprimido.conteudo_comprimido = "isto não é zlib";
    zlib_cortado.conteudo_comprimido = zlib_do_texto().substr(0, 20);
    imagem_lixo.imagem_comprimida = "nem isto";
    const Caso casos[] = {
        {"conteudo corrompido.pdf", pdf_de_textos(paginas_de("X", {A4}), lixo_comprimido),
         "a página 1 está danificada (o conteúdo não pode ser decodificado)"},
        {"conteudo truncado.pdf", pdf_de_textos(paginas_de("X", {A4, A4}), zlib_cortado),
         "a página 1 está danificada (o conteúdo não pode ser decodificado)"},
        {"imagem corrompida.pdf", pdf_de_textos(paginas_de("X", {A4}), imagem_lixo),
         "a página 1 está danificada (uma imagem ou figura não pode ser decodificada)"},
        {"ausente.pdf", std::nullopt, "arquivo ou pasta não encontrado (No such file or directory)"},
        {"lixo.pdf", "isto não é um PDF\n", ""},
        {"vazio.pdf", "", ""},
        {"truncado.pdf", valido.substr(0, valido.size() / 2), ""},
        {"sem paginas.pdf", pdf_de_textos({}), "o documento não tem páginas"},
        {"pasta.pdf", std::nullopt, "é uma pasta", true},
        {"conteudo ilegivel.pdf", conteudo_ilegivel, ""},
    };
    for (const Caso& caso : casos) {
        for (bool destino_existe : {true, false}) {
            SCOPED_TRACE(caso.nome + (destino_existe ? " (destino existe)" : " (destino ausente)"));
            PastaTemporaria pasta;
            const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {A4}));
            const std::string ruim = (pasta / caso.nome).string();
            if (caso.conteudo) escrever_arquivo(ruim, *caso.conteudo);
            if (caso.pasta) fs::create_directory(ruim);
            const std::string c = gravar_pdf(pasta, "c.pdf", paginas_de("C", {A4}));
            const fs::path destino = pasta / "destino.pdf";
            const std::string antigo = pdf_de_textos(paginas_de("Velho", {A4, A4}));
            if (destino_existe) escrever_arquivo(destino, antigo);
            const std::set<std::string> antes = nomes_na_pasta(pasta.caminho());

            const std::optional<std::string> msg = mensagem_de_falha({a, ruim, c}, destino.string());

            ASSERT_TRUE(msg);
            const std::string inicio = "Não foi possível ler o PDF '" + ruim + "': ";
            EXPECT_EQ(msg->substr(0, inicio.size()), inicio);
            EXPECT_GT(msg->size(), inicio.size());
            if (!caso.motivo.empty()) {
                EXPECT_EQ(como_neste_sistema(*msg), como_neste_sistema(inicio + caso.motivo));
            }
            if (destino_existe) {
                EXPECT_EQ(ler_arquivo(destino), antigo);
            } else {
                EXPECT_FALSE(fs::exists(destino));
            }
            EXPECT_EQ(nomes_na_pasta(pasta.caminho()), antes);
        }
    }
}

TEST(UnirPdfs, FalhaAoGravarNaoDeixaTemporario) {
    PastaTemporaria pasta;
    const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {A4}));

    const std::string sem_pasta = (pasta / "não existe" / "saida.pdf").string();
    EXPECT_EQ(como_neste_sistema(mensagem_de_falha({a}, sem_pasta).value_or("")),
              como_neste_sistema("Não foi possível gravar o PDF '" + sem_pasta +
                                 "': arquivo ou pasta não encontrado (No such file or directory)"));
    EXPECT_FALSE(fs::exists(pasta / "não existe"));

    // A folder in the destination's place: the rename fails after the whole file was written.
    const fs::path ocupado = pasta / "ocupado.pdf";
    fs::create_directory(ocupado);
    escrever_arquivo(ocupado / "dentro.txt", "conteúdo");
    const std::optional<std::string> msg = mensagem_de_falha({a}, ocupado.string());
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->rfind("Não foi possível gravar o PDF '" + ocupado.string() + "': ", 0), 0u) << *msg;
    EXPECT_EQ(ler_arquivo(ocupado / "dentro.txt"), "conteúdo");
    EXPECT_EQ(nomes_na_pasta(pasta.caminho()), (std::set<std::string>{"a.pdf", "ocupado.pdf"}));
}

#ifndef _WIN32
// A disk that fills up while the merged file is written, at several levels: either the
// merge fails with the reason and the old destination is whole, or the new one is complete.
// Nothing is left beside it.
TEST(UnirPdfs, DiscoCheioNuncaDeixaUmPdfQuebrado) {
    PastaTemporaria entradas, base;
    std::vector<std::string> pdfs;
    for (int i = 0; i < 12; ++i)
        pdfs.push_back(gravar_pdf(entradas, "n" + std::to_string(i) + ".pdf",
                                  paginas_de("Nota " + std::to_string(i), {A4, A4, A4, A4})));
    unir_pdfs(pdfs, (entradas / "referencia.pdf").string());
    const std::uintmax_t unido = fs::file_size(entradas / "referencia.pdf");

    const fs::path disco = base / "disco";
    fs::create_directory(disco);
    DiscoPequeno montado(disco, "200k");
    if (!montado) GTEST_SKIP() << montado.motivo();
    const fs::path destino = disco / "Todos os DANFEs.pdf";
    const std::string antigo = pdf_de_textos(paginas_de("Velho", {A4}));
    escrever_arquivo(destino, antigo);
    ASSERT_GT(fs::space(disco).available, unido) << "o PDF unido deve caber com o disco vazio";

    int falhas = 0, completos = 0;
    for (const double livre : {0.05, 0.3, 0.6, 0.9, 0.97, 1.03, 1.3, 2.0}) {
        SCOPED_TRACE("espaço livre = " + std::to_string(livre) + " × o PDF unido");
        const auto alvo = static_cast<std::uintmax_t>(livre * static_cast<double>(unido));
        const std::uintmax_t disponivel = fs::space(disco).available;
        escrever_arquivo(disco / "enchimento", std::string(disponivel > alvo ? disponivel - alvo : 0, 'e'));
        const std::set<std::string> antes = nomes_na_pasta(disco);

        const std::optional<std::string> falha = mensagem_de_falha(pdfs, destino.string());
        if (falha) {
            ++falhas;
            EXPECT_EQ(*falha, "Não foi possível gravar o PDF '" + destino.string() +
                                  "': não há espaço livre no disco (No space left on device)");
            EXPECT_EQ(ler_arquivo(destino), antigo);
        } else {
            ++completos;
            std::string relatorio;
            EXPECT_TRUE(qpdf_ok(destino, &relatorio)) << relatorio;
            EXPECT_EQ(info_pdf(destino).paginas, 48);
            EXPECT_TRUE(texto_pdf(destino, 48).starts_with("Nota 11 p4")) << texto_pdf(destino, 48).substr(0, 20);
            escrever_arquivo(destino, antigo);
        }
        EXPECT_EQ(nomes_na_pasta(disco), antes);
        fs::remove(disco / "enchimento");
    }
    EXPECT_GT(falhas, 0) << "o disco nunca encheu";
    EXPECT_GT(completos, 0) << "o PDF unido nunca coube";
}

// Another user who can write to the destination's folder replaces the temporary file, as
// soon as it appears, by a link to a file of the victim's: the merge never writes through
// it, whatever it then reports.
TEST(UnirPdfs, TemporarioTrocadoPorLinkNaoEscreveNoAlvo) {
    PastaTemporaria pasta, outra;
    const std::string a = gravar_pdf(outra, "a.pdf", paginas_de("A", {A4, A4}));
    const fs::path vitima = outra / "vitima.txt";
    escrever_arquivo(vitima, "conteúdo da vítima");
    std::atomic<bool> parar{false};
    std::atomic<int> trocas{0};
    TrocadorDeTemporarios trocador(pasta.caminho(), vitima);
    if (!trocador) GTEST_SKIP() << "inotify indisponível";
    std::thread atacante([&] { trocador.trocar_ate(parar, trocas); });
    for (int i = 0; i < 30; ++i) (void)mensagem_de_falha({a}, (pasta / "destino.pdf").string());
    parar = true;
    atacante.join();
    EXPECT_GT(trocas, 0) << "o atacante não chegou a trocar nenhum temporário";
    EXPECT_EQ(ler_arquivo(vitima), "conteúdo da vítima");
}

#endif

// A destination that is a symbolic link or a file with other hard links is refused, and
// every name keeps the old content.
TEST(UnirPdfs, DestinoLinkSimbolicoOuFisicoRecusado) {
    PastaTemporaria pasta, outra;
    const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {A4}));
    const std::string antigo = pdf_de_textos(paginas_de("Velho", {A4, A4}));

    const fs::path alvo = outra / "alvo.pdf";
    escrever_arquivo(alvo, antigo);
    const fs::path link = pasta / "link.pdf";
    const bool com_link = criar_link(alvo, link);
    if (com_link) {
        EXPECT_EQ(mensagem_de_falha({a}, link.string()),
                  "Não foi possível gravar o PDF '" + link.string() +
                      "': o destino é um link simbólico; escolha o próprio arquivo ou outro nome");
        EXPECT_EQ(fs::read_symlink(link), alvo);
        EXPECT_EQ(ler_arquivo(alvo), antigo);
    }

    const fs::path original = pasta / "original.pdf", outro_nome = pasta / "outro nome.pdf";
    escrever_arquivo(original, antigo);
    fs::create_hard_link(original, outro_nome);
    EXPECT_EQ(mensagem_de_falha({a}, original.string()),
              "Não foi possível gravar o PDF '" + original.string() +
                  "': o arquivo tem outros nomes (links físicos), que ficariam com o conteúdo antigo; escolha outro "
                  "nome ou apague o arquivo antes");
    EXPECT_EQ(ler_arquivo(original), antigo);
    EXPECT_EQ(plataforma::nomes_do_arquivo(original.string()), 2u);
    std::set<std::string> esperados = {"a.pdf", "original.pdf", "outro nome.pdf"};
    if (com_link) esperados.insert("link.pdf");
    EXPECT_EQ(nomes_na_pasta(pasta.caminho()), esperados);
}

// A device or a pipe is not a file to write a PDF into: refused before anything is read.
TEST(UnirPdfs, DestinoDispositivoOuPipeRecusado) {
    PastaTemporaria pasta;
    const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {A4}));
    const EntradasEspeciais especiais(pasta.caminho());
    EXPECT_EQ(mensagem_de_falha({a}, especiais.pipe()), "Não foi possível gravar o PDF '" + especiais.pipe() +
                                                            "': o destino " + EntradasEspeciais::PIPE_NAO_E_ARQUIVO);
#ifdef _WIN32
    const std::string dispositivo = "NUL";
#else
    EXPECT_EQ(fs::symlink_status(especiais.pipe()).type(), fs::file_type::fifo);
    const std::string dispositivo = "/dev/null";
#endif
    EXPECT_EQ(mensagem_de_falha({a}, dispositivo),
              "Não foi possível gravar o PDF '" + dispositivo + "': o destino é um dispositivo, não um arquivo comum");
}

// A PDF that needs a password to open is named, in Portuguese, not with qpdf's "invalid password".
TEST(UnirPdfs, PdfProtegidoPorSenhaDizIsso) {
    PastaTemporaria pasta;
    const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {A4}));
    const std::string protegido = (pasta / "protegido.pdf").string();
    ASSERT_EQ(executar({"qpdf", "--encrypt", "segredo", "dono", "256", "--", a, protegido}).codigo, 0);
    const std::string destino = (pasta / "todos.pdf").string();
    EXPECT_EQ(mensagem_de_falha({a, protegido}, destino), "o PDF '" + protegido + "' é protegido por senha");
    EXPECT_FALSE(fs::exists(destino));
}

// Once asked to stop, a merge stops and leaves no file, the destination's old one kept.
TEST(UnirPdfs, InterrompidaNaoGravaNada) {
    PastaTemporaria pasta;
    const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {A4}));
    const std::string destino = gravar_pdf(pasta, "todos.pdf", paginas_de("Velho", {A4}));
    const std::string antigo = ler_arquivo(destino);
    const std::atomic<bool> parar{true};
    EXPECT_THROW(unir_pdfs({a, a}, destino, &parar), UniaoInterrompida);
    EXPECT_EQ(ler_arquivo(destino), antigo);
    EXPECT_EQ(nomes_na_pasta(pasta.caminho()), (std::set<std::string>{"a.pdf", "todos.pdf"}));
}

// The temporary file's name does not grow with the destination's: a destination of the
// longest name the folder takes is written like any other.
TEST(UnirPdfs, DestinoComONomeMaisLongo) {
    PastaTemporaria pasta;
    const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {A4}));
    for (const std::size_t tamanho : {246u, 251u, 255u}) {
        const fs::path destino = pasta / (std::string(tamanho - 4, 'd') + ".pdf");
        unir_pdfs({a}, destino.string());
        EXPECT_EQ(textos_por_pagina(destino), std::vector<std::string>{"A p1"}) << tamanho;
    }
}

TEST(UnirPdfs, ListaVaziaFalhaSemCriarODestino) {
    PastaTemporaria pasta;
    const fs::path destino = pasta / "saida.pdf";
    EXPECT_EQ(mensagem_de_falha({}, destino.string()), "Nenhum PDF para unir.");
    EXPECT_FALSE(fs::exists(destino));
}

TEST(UnirPdfs, PdfsDeOutrosProdutores) {
    PastaTemporaria pasta;
    // qpdf's own output with object streams and a cross-reference stream, compressed content.
    const std::string origem = gravar_pdf(pasta, "origem.pdf", paginas_de("Fluxos", {A4, BOBINA}));
    const std::string fluxos = (pasta / "fluxos.pdf").string();
    ASSERT_EQ(executar({"qpdf", "--object-streams=generate", "--compress-streams=y", origem, fluxos}).codigo, 0);
    ASSERT_NE(ler_arquivo(fluxos).find("/ObjStm"), std::string::npos);
    // An outline, a newer version, and the page size and fonts inherited from the page tree.
    const std::string sumario = gravar_pdf(pasta, "sumario.pdf", paginas_de("Sumario", {A4_DEITADO, A4_DEITADO}),
                                           {.versao = "1.6", .sumario = true});
    const std::string herdado =
        gravar_pdf(pasta, "herdado.pdf", paginas_de("Herdado", {BOBINA, BOBINA}), {.herdado = true});
    for (const std::string& entrada : {fluxos, sumario, herdado}) ASSERT_TRUE(qpdf_ok(entrada)) << entrada;

    const fs::path destino = pasta / "saida.pdf";
    unir_pdfs({fluxos, sumario, herdado}, destino.string());

    std::string relatorio;
    EXPECT_TRUE(qpdf_ok(destino, &relatorio)) << relatorio;
    EXPECT_EQ(textos_por_pagina(destino), (std::vector<std::string>{"Fluxos p1", "Fluxos p2", "Sumario p1",
                                                                    "Sumario p2", "Herdado p1", "Herdado p2"}));
    esperar_tamanhos(destino, {A4, BOBINA, A4_DEITADO, A4_DEITADO, BOBINA, BOBINA});
    EXPECT_EQ(ler_arquivo(destino).substr(0, 8), "%PDF-1.6");
}

namespace {

// Points the system's temporary folder at a folder of the test's own.
class TemporarioIsolado {
public:
    const fs::path& caminho() const { return _pasta.caminho(); }

private:
    PastaTemporaria _pasta;
    VariavelTemporaria _variavel{VARIAVEL_TEMPORARIOS, _pasta.caminho().string()};
};

std::string mensagem_de_impressao(const std::vector<std::string>& entradas) {
    try {
        imprimir_varios(entradas);
    } catch (const Erro& e) {
        return e.what();
    }
    return "(impresso)";
}

}  // namespace

TEST(Imprimir, SemImpressoraFalhaAntesDeQualquerTrabalho) {
#ifdef _WIN32
    // Whether a Windows machine has a default printer is its own affair.
    if (plataforma::impressora_padrao()) GTEST_SKIP() << "esta máquina tem uma impressora padrão";
#else
    CupsInalcancavel sem_impressora;
#endif
    PastaTemporaria pasta;
    const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {A4}));
    const std::string b = gravar_pdf(pasta, "b.pdf", paginas_de("B", {A4, A4}));
    TemporarioIsolado temporario;

    const std::string sem = plataforma::SEM_IMPRESSORA_PADRAO;
    EXPECT_EQ(mensagem_de_impressao({a, b}), sem);
    // Nothing is read before the printer is known: a missing input changes nothing.
    EXPECT_EQ(mensagem_de_impressao({a, (pasta / "ausente.pdf").string()}), sem);
    EXPECT_TRUE(nomes_na_pasta(temporario.caminho()).empty());
    try {
        imprimir_arquivo(a);
        FAIL() << "imprimiu";
    } catch (const Erro& e) {
        EXPECT_EQ(e.what(), sem);
    }
}

#ifndef _WIN32
class ImprimirCups : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto motivo = CupsParticular::motivo_para_pular()) GTEST_SKIP() << *motivo;
        cups.emplace();
    }
    std::optional<CupsParticular> cups;
};

TEST_F(ImprimirCups, VariosViramUmTrabalhoESemTemporario) {
    PastaTemporaria pasta;
    const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {BOBINA}));
    const std::string b = gravar_pdf(pasta, "b.pdf", paginas_de("B", {A4, A4}));
    TemporarioIsolado temporario;

    EXPECT_EQ(mensagem_de_impressao({a, b}), "(impresso)");
    ASSERT_TRUE(cups->esperar_trabalhos(1));
    const std::vector<fs::path> trabalhos = cups->trabalhos();
    ASSERT_EQ(trabalhos.size(), 1u);
    EXPECT_EQ(textos_por_pagina(trabalhos[0]), (std::vector<std::string>{"A p1", "B p1", "B p2"}));
    EXPECT_TRUE(qpdf_ok(trabalhos[0]));
    // CUPS holds the job: the merged file in the temporary folder is gone.
    EXPECT_TRUE(nomes_na_pasta(temporario.caminho()).empty());
}

TEST_F(ImprimirCups, EntradaIlegivelNaoImprimeNemDeixaTemporario) {
    PastaTemporaria pasta;
    const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {A4}));
    const std::string ausente = (pasta / "ausente.pdf").string();
    TemporarioIsolado temporario;

    EXPECT_EQ(
        mensagem_de_impressao({a, ausente}),
        "Não foi possível ler o PDF '" + ausente + "': arquivo ou pasta não encontrado (No such file or directory)");
    EXPECT_TRUE(nomes_na_pasta(temporario.caminho()).empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(cups->trabalhos().empty());
}
#endif
