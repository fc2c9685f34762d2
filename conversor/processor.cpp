// The batch converter. Rendering is the slow part and shares nothing, so it runs ahead on
// a pool of threads; choosing names, writing files and reporting stay on the calling
// thread in input order, which makes a batch behave exactly like a one-at-a-time run.
#include "processor.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "danfce.hpp"
#include "danfe.hpp"
#include "processor_interno.hpp"
#include "xml_utils.hpp"

namespace fs = std::filesystem;

namespace talvora {

namespace {

// Finished conversions waiting for the calling thread, per render thread: enough to keep
// every thread busy while one large PDF is written, and a bound on the memory held.
constexpr std::size_t CONVERSOES_POR_THREAD = 2;

// The failure being handled, as the user reads it. Call only inside a catch block.
std::string _texto_da_falha() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "memória insuficiente";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "falha inesperada no gerador";
    }
}

_Conversao _falha(std::string mensagem) { return _Conversao{false, std::move(mensagem), {}}; }

std::string _renderizar(DocumentoFiscal& doc) {
    std::string pdf;
    if (doc.modelo == "55") {
        // The DANFE copies what it prints out of the loader's tree, which is freed before drawing.
        const Danfe danfe(doc.root.raiz());
        doc.root = ArvoreXml();
        pdf = danfe.renderizar();
    } else {
        pdf = renderizar_danfce(doc.root.raiz());
    }
    if (pdf.empty()) throw Erro("o gerador não produziu nenhum conteúdo");
    return pdf;
}

void _criar_pasta_saida(const std::string& pasta_saida) {
    const fs::path pasta = caminho_de_utf8(pasta_saida);
    std::error_code ec;
    fs::create_directories(pasta, ec);
    if (!ec) {
        // An existing file under the name is not an output folder.
        const bool e_pasta = fs::is_directory(pasta, ec);
        if (!ec && !e_pasta) ec = std::make_error_code(std::errc::not_a_directory);
    }
    if (ec) throw std::system_error(ec, "não foi possível criar a pasta de saída '" + pasta_saida + "'");
}

// Converts inputs ahead of the calling thread on a few threads. At most `_anel.size()`
// inputs are claimed beyond the last one taken, so the memory held does not grow with the
// batch. Destruction stops the threads from claiming more and joins them.
class _Paralelo {
public:
    _Paralelo(const std::vector<std::string>& caminhos, unsigned threads)
        : _caminhos(caminhos), _anel(std::min(caminhos.size(), std::size_t{threads} * CONVERSOES_POR_THREAD)) {
        _threads.reserve(threads);
        try {
            for (unsigned i = 0; i < threads; ++i) _threads.emplace_back([this] { _trabalhar(); });
        } catch (...) {
            // Fewer threads still finish the batch; with none, tomar converts by itself.
        }
    }

    ~_Paralelo() {
        {
            std::lock_guard trava(_mutex);
            _parar = true;
        }
        _livre.notify_all();
        for (auto& t : _threads) t.join();
    }

    _Paralelo(const _Paralelo&) = delete;
    _Paralelo& operator=(const _Paralelo&) = delete;

    // The conversion of input `i`; called for i = 0, 1, 2, ... in turn.
    _Conversao tomar(std::size_t i) {
        if (_threads.empty()) return _converter(_caminhos[i]);
        std::unique_lock trava(_mutex);
        // Only input i can occupy this slot now: claims stay below _tomadas + _anel.size().
        auto& vaga = _anel[i % _anel.size()];
        _pronto.wait(trava, [&] { return vaga.has_value(); });
        _Conversao conversao = std::move(*vaga);
        vaga.reset();
        ++_tomadas;
        trava.unlock();
        _livre.notify_one();
        return conversao;
    }

private:
    void _trabalhar() {
        std::unique_lock trava(_mutex);
        for (;;) {
            _livre.wait(trava,
                        [&] { return _parar || _proxima >= _caminhos.size() || _proxima < _tomadas + _anel.size(); });
            if (_parar || _proxima >= _caminhos.size()) return;
            const std::size_t i = _proxima++;
            trava.unlock();
            _Conversao conversao = _converter(_caminhos[i]);
            trava.lock();
            _anel[i % _anel.size()] = std::move(conversao);
            _pronto.notify_one();  // only the calling thread waits for it
        }
    }

    const std::vector<std::string>& _caminhos;
    std::vector<std::optional<_Conversao>> _anel;
    std::mutex _mutex;
    std::condition_variable _pronto;  // a conversion arrived
    std::condition_variable _livre;   // a slot was freed, or stop
    std::size_t _proxima = 0;         // next input to claim
    std::size_t _tomadas = 0;         // inputs handed to the calling thread
    bool _parar = false;
    std::vector<std::thread> _threads;  // last: started once everything above exists
};

}  // namespace

_Conversao _converter(const std::string& caminho_xml) noexcept {
    std::optional<DocumentoFiscal> doc;
    try {
        doc.emplace(carregar_documento(caminho_xml));
    } catch (const XmlInvalido& e) {
        return _falha(e.what());
    } catch (...) {
        return _falha("Erro ao ler XML: " + _texto_da_falha());
    }
    try {
        _Conversao conversao{true, doc->modelo == "55" ? "DANFE gerado" : "DANFCE gerado", _renderizar(*doc)};
        if (doc->situacao == "cancelada") conversao.mensagem += "  (nota CANCELADA)";
        return conversao;
    } catch (...) {
        return _falha("Erro ao gerar PDF: " + _texto_da_falha());
    }
}

ResultadoItem _concluir(const std::string& caminho_xml, _Conversao conversao, const std::string& pasta_saida) noexcept {
    ResultadoItem resultado{caminho_xml, false, std::move(conversao.mensagem), std::nullopt};
    if (!conversao.ok) return resultado;
    try {
        resultado.pdf_path = _gravar_com_nome_livre(pasta_saida, _nome_base(caminho_xml), conversao.pdf);
        resultado.ok = true;
    } catch (...) {
        resultado.mensagem = "Erro ao gerar PDF: " + _texto_da_falha();
    }
    return resultado;
}

ResultadoItem processar_arquivo(const std::string& caminho_xml, const std::string& pasta_saida) {
    return _concluir(caminho_xml, _converter(caminho_xml), pasta_saida);
}

std::vector<ResultadoItem> processar_lote(const std::vector<std::string>& caminhos_xml, const std::string& pasta_saida,
                                          const std::function<void(const ResultadoItem&)>& on_progress,
                                          const OpcoesLote& opcoes) {
    _criar_pasta_saida(pasta_saida);
    const unsigned threads = opcoes.threads ? opcoes.threads : std::max(1U, std::thread::hardware_concurrency());
    const auto cancelado = [&] { return opcoes.cancelar && opcoes.cancelar->load(std::memory_order_relaxed); };
    std::vector<ResultadoItem> resultados;
    resultados.reserve(caminhos_xml.size());
    const auto concluir = [&](std::size_t i, _Conversao conversao) {
        resultados.push_back(_concluir(caminhos_xml[i], std::move(conversao), pasta_saida));
        if (on_progress) on_progress(resultados.back());
    };
    if (threads <= 1 || caminhos_xml.size() <= 1) {
        for (std::size_t i = 0; i < caminhos_xml.size() && !cancelado(); ++i) concluir(i, _converter(caminhos_xml[i]));
    } else {
        // A throwing callback or a cancellation leaves through here: the pool stops and joins
        // first, and what it converted ahead is dropped unwritten.
        _Paralelo paralelo(caminhos_xml, static_cast<unsigned>(std::min<std::size_t>(threads, caminhos_xml.size())));
        for (std::size_t i = 0; i < caminhos_xml.size() && !cancelado(); ++i) concluir(i, paralelo.tomar(i));
    }
    return resultados;
}

std::vector<ResultadoItem> processar_lote(const std::vector<std::string>& caminhos_xml, const std::string& pasta_saida,
                                          std::function<void(const ResultadoItem&)> on_progress) {
    return processar_lote(caminhos_xml, pasta_saida, on_progress, OpcoesLote{});
}

}  // namespace talvora
