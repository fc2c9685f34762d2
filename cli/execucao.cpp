#include "execucao.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>

#include "arquivos.hpp"
#include "caminhos.hpp"
#include "lista_entradas.hpp"
#include "postproc.hpp"
#include "processor.hpp"
#include "progresso.hpp"
#include "relatorio_csv.hpp"

namespace talvora {

namespace {

// A folder spelled two ways ("saida", "./saida/") is one folder.
bool _mesma_pasta(const std::string& a, const std::string& b) {
    const auto normal = [](const std::string& p) {
        auto n = caminho_de_utf8(p).lexically_normal();
        return n.has_filename() ? n : n.parent_path();
    };
    return normal(a) == normal(b);
}

// A merge or a listing that cannot be written is told before the run, not after thousands
// of files.
void _verificar_destino(const char* opcao, const std::string& destino, const std::string& pasta_saida) {
    if (existe_pasta(destino)) throw ErroDeUso(std::string(opcao) + ": '" + destino + "' é uma pasta");
    const std::string pasta = pasta_de(destino);
    if (!pasta.empty() && !existe_pasta(pasta) && !_mesma_pasta(pasta, pasta_saida))
        throw ErroDeUso(std::string(opcao) + ": a pasta '" + pasta + "' não existe");
}

std::vector<Entrada> _reunir_entradas(const OpcoesCli& opcoes, const Console& console) {
    Entradas entradas;
    acrescentar_entradas(entradas, opcoes.entradas);
    if (opcoes.lista) acrescentar_entradas(entradas, ler_lista_de(*opcoes.lista, opcoes.lista_nul, console.entrada));
    for (const std::string& pasta : entradas.pastas_sem_xml)
        console.erros << NOME_PROGRAMA << ": nenhum arquivo .xml encontrado na pasta '" << pasta << "'.\n";
    for (const std::string& zip : entradas.zips_sem_xml)
        console.erros << NOME_PROGRAMA << ": nenhum arquivo .xml dentro do arquivo ZIP '" << zip << "'.\n";
    return std::move(entradas.arquivos);
}

}  // namespace

Resumo executar(const OpcoesCli& opcoes, const Console& console) {
    std::vector<Entrada> caminhos = _reunir_entradas(opcoes, console);
    Resumo resumo;
    if (opcoes.saida) {
        resumo.pasta_saida = *opcoes.saida;
    } else if (!caminhos.empty()) {
        // Machines given one batch may list it in different orders; all of them agree on its
        // smallest path, the first one a share's sorting starts from.
        const auto primeiro = opcoes.parte ? std::min_element(caminhos.begin(), caminhos.end()) : caminhos.begin();
        resumo.pasta_saida = irma_na_pasta(primeiro->caminho, "DANFE");
    }
    if (opcoes.unir) _verificar_destino("--unir", *opcoes.unir, resumo.pasta_saida);
    if (opcoes.relacao) _verificar_destino("--relacao", *opcoes.relacao, resumo.pasta_saida);
    if (opcoes.parte) caminhos = escolher_parte(std::move(caminhos), *opcoes.parte);
    resumo.arquivos = caminhos.size();

    std::vector<std::string> pdfs;
    std::vector<ResultadoItem> resultados;  // for the listing
    if (!resumo.pasta_saida.empty()) {
        const auto inicio = std::chrono::steady_clock::now();
        LinhaProgresso progresso(console.erros, caminhos.size(), console.progresso);
        const auto escrever = [&](const std::string& linha) {
            if (console.saida_no_terminal) progresso.apagar();
            console.saida << linha << '\n' << std::flush;
        };
        processar_lote(
            caminhos, resumo.pasta_saida,
            [&](const ResultadoItem& r) {
                ++resumo.processados;
                if (r.ok) {
                    ++resumo.gerados;
                    pdfs.push_back(*r.pdf_path);
                } else {
                    ++resumo.falhas[r.falha];
                }
                if (opcoes.json)
                    escrever(linha_json(r));
                else if (!r.ok)
                    escrever(linha_erro(r));
                progresso.avancar(resumo.processados);
                if (opcoes.relacao) resultados.push_back(r);
            },
            OpcoesLote{opcoes.threads, console.cancelar, opcoes.relacao.has_value()});
        progresso.apagar();
        resumo.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    }
    resumo.interrompido = console.cancelar && console.cancelar->load();

    if (opcoes.unir && !pdfs.empty() && !resumo.interrompido) {
        try {
            unir_pdfs(pdfs, *opcoes.unir);
            resumo.pdf_unido = *opcoes.unir;
        } catch (const std::exception& e) {
            resumo.erro_unir = e.what();
        }
    }
    // Also after an interruption: the listing tells what was done.
    if (opcoes.relacao && !resumo.pasta_saida.empty()) {
        try {
            gravar_arquivo(*opcoes.relacao, montar_relacao_notas(resultados));
            resumo.relacao = *opcoes.relacao;
        } catch (const std::exception& e) {
            resumo.erro_relacao = e.what();
        }
    }
    console.saida << (opcoes.json ? resumo_json(resumo) + "\n" : resumo_texto(resumo)) << std::flush;
    return resumo;
}

int codigo_de_saida(const Resumo& resumo, plataforma::Interrupcao interrupcao) {
    if (resumo.interrompido) return interrupcao == plataforma::Interrupcao::termino ? SAIDA_TERMINO : SAIDA_CTRL_C;
    // The merged PDF and the listing are files the run was to write, as each PDF is.
    if (resumo.falhas.contains(TipoFalha::gravacao) || resumo.erro_unir || resumo.erro_relacao) return SAIDA_GRAVACAO;
    return resumo.gerados < resumo.processados ? SAIDA_FALHAS : SAIDA_SUCESSO;
}

int rodar(const std::vector<std::string>& argumentos, const std::atomic<bool>& cancelar) {
    const OpcoesCli opcoes = ler_opcoes({argumentos.begin() + (argumentos.empty() ? 0 : 1), argumentos.end()});
    switch (opcoes.pedido) {
        case OpcoesCli::Pedido::ajuda:
            std::cout << texto_ajuda();
            return SAIDA_SUCESSO;
        case OpcoesCli::Pedido::versao:
            std::cout << texto_versao();
            return SAIDA_SUCESSO;
        case OpcoesCli::Pedido::converter:
            break;
    }
    const bool progresso = plataforma::e_terminal(plataforma::Fluxo::erro);
    const Console console{
        std::cin, std::cout, std::cerr, progresso, progresso && plataforma::e_terminal(plataforma::Fluxo::saida),
        &cancelar};
    const Resumo resumo = executar(opcoes, console);
    return codigo_de_saida(resumo, plataforma::interrupcao_recebida());
}

}  // namespace talvora
