#include "motor_falso.hpp"

#include "caminhos.hpp"
#include "support/pasta_temporaria.hpp"
#include "support/pdf_minimo.hpp"
#include "update_check_interno.hpp"

#include <chrono>
#include <string_view>
#include <vector>

namespace talvora::teste {

ConversorFalso::ConversorFalso() : _estado(std::make_shared<Estado>()) {}

ConversorFalso::~ConversorFalso() { soltar(); }

Motor::ConverterLote ConversorFalso::funcao() const {
    return [estado = _estado](const std::vector<Entrada>& arquivos, const std::string& pasta,
                              const std::function<void(const ResultadoItem&)>& ao_progredir, const OpcoesLote& opcoes) {
        {
            std::lock_guard trava(estado->trava);
            ++estado->chamadas;
            estado->pasta = pasta;
            estado->arquivos.clear();
            for (const Entrada& arquivo : arquivos) estado->arquivos.push_back(fmt_entrada(arquivo));
        }
        std::filesystem::create_directories(caminho_de_utf8(pasta));
        std::vector<ResultadoItem> resultados;
        const auto segurar = [&] {
            std::unique_lock trava(estado->trava);
            estado->mudou.wait(trava,
                               [&] { return !estado->segurar_depois || resultados.size() < *estado->segurar_depois; });
        };
        for (const Entrada& entrada : arquivos) {
            const std::string& arquivo = entrada.caminho;
            segurar();
            if (opcoes.cancelar && opcoes.cancelar->load()) break;
            const std::string nome = nome_de(arquivo);
            ResultadoItem resultado{arquivo, false, {}, std::nullopt};
            if (entrada.membro) resultado.membro = entrada.membro->nome;
            if (nome.find("ruim") != std::string::npos) {
                resultado.mensagem = "XML inválido: não é uma NF-e.";
            } else {
                const std::string base = caminho_de_utf8(arquivo).stem().string();
                // A taken name gets a number, as the engine's names do.
                std::string nome_pdf = base + ".pdf";
                for (int n = 2; std::filesystem::exists(caminho_de_utf8(pasta) / nome_pdf); ++n)
                    nome_pdf = base + " (" + std::to_string(n) + ").pdf";
                const std::string pdf = utf8_de_caminho(caminho_de_utf8(pasta) / nome_pdf);
                escrever_arquivo(caminho_de_utf8(pdf), pdf_de_textos({{226, 300, base}}));
                resultado.ok = true;
                resultado.mensagem = "PDF gerado: " + nome_pdf;
                resultado.pdf_path = pdf;
            }
            if (ao_progredir) ao_progredir(resultado);
            resultados.push_back(resultado);
        }
        if (resultados.size() == arquivos.size()) segurar();  // held after the last one, too
        return resultados;
    };
}

void ConversorFalso::segurar_depois_de(std::size_t resultados) {
    std::lock_guard trava(_estado->trava);
    _estado->segurar_depois = resultados;
}

void ConversorFalso::soltar() {
    {
        std::lock_guard trava(_estado->trava);
        _estado->segurar_depois.reset();
    }
    _estado->mudou.notify_all();
}

int ConversorFalso::chamadas() const {
    std::lock_guard trava(_estado->trava);
    return _estado->chamadas;
}

std::string ConversorFalso::ultima_pasta() const {
    std::lock_guard trava(_estado->trava);
    return _estado->pasta;
}

std::vector<std::string> ConversorFalso::ultimos_arquivos() const {
    std::lock_guard trava(_estado->trava);
    return _estado->arquivos;
}

Comporta::Comporta() : _estado(std::make_shared<Estado>()) {}

Comporta::~Comporta() { abrir(); }

void Comporta::abrir() {
    {
        std::lock_guard trava(_estado->trava);
        _estado->aberta = true;
    }
    _estado->mudou.notify_all();
}

std::function<void()> Comporta::espera() const {
    return [estado = _estado] {
        std::unique_lock trava(estado->trava);
        estado->mudou.wait(trava, [&] { return estado->aberta; });
    };
}

AtualizacaoFalsa::AtualizacaoFalsa() : _estado(std::make_shared<Estado>()) {}

void AtualizacaoFalsa::responder(std::string resposta_json, bool segurar) {
    std::lock_guard trava(_estado->trava);
    _estado->resposta_json = std::move(resposta_json);
    _estado->segurar = segurar;
    _estado->perguntada.reset();
}

AtualizacaoFalsa::~AtualizacaoFalsa() { soltar(); }

Motor::VerificarAtualizacao AtualizacaoFalsa::funcao() const {
    return [estado = _estado](const std::string& versao) -> std::optional<InfoAtualizacao> {
        std::unique_lock trava(estado->trava);
        estado->perguntada = versao;
        estado->mudou.notify_all();
        estado->mudou.wait(trava, [&] { return !estado->segurar; });
        if (estado->resposta_json.empty()) return std::nullopt;
        return _ler_arquivo_versao(estado->resposta_json);
    };
}

void AtualizacaoFalsa::soltar() {
    {
        std::lock_guard trava(_estado->trava);
        _estado->segurar = false;
    }
    _estado->mudou.notify_all();
}

std::optional<std::string> AtualizacaoFalsa::versao_perguntada() const {
    std::unique_lock trava(_estado->trava);
    _estado->mudou.wait_for(trava, std::chrono::seconds(30), [&] { return _estado->perguntada.has_value(); });
    return _estado->perguntada;
}

}  // namespace talvora::teste
