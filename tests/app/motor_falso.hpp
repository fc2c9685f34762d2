#pragma once
// Stand-ins for the engine, so the window's flows run without the renderers or the network.
#include "motor.hpp"

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace talvora::teste {

// processar_lote as the window meets it: the output folder is created first (a folder
// that cannot be created throws before any result); an input whose name holds "ruim"
// fails with "XML inválido: não é uma NF-e."; any other becomes "<name>.pdf" (or, when
// that is taken, "<name> (2).pdf" and so on), a one-page PDF with the name as its text. Like the engine, it starts no further input once the
// batch's cancellation is set. It can be held after a number of results (before the next
// input, or before returning after the last one) until soltar(), so a test can act while a
// run is in progress.
class ConversorFalso {
public:
    ConversorFalso();
    ~ConversorFalso();  // releases a held batch

    Motor::ConverterLote funcao() const;
    void segurar_depois_de(std::size_t resultados);
    void soltar();

    int chamadas() const;
    std::string ultima_pasta() const;
    std::vector<std::string> ultimos_arquivos() const;

private:
    struct Estado {
        std::mutex trava;
        std::condition_variable mudou;
        std::optional<std::size_t> segurar_depois;
        int chamadas = 0;
        std::string pasta;
        std::vector<std::string> arquivos;
    };
    std::shared_ptr<Estado> _estado;
};

// A gate that background work waits at until the test opens it (or the gate is destroyed),
// so a test sees the window while a merge or print is under way.
class Comporta {
public:
    Comporta();
    ~Comporta();  // opens
    void abrir();
    // Waits until opened; returns at once when open. Callable from any thread, also after
    // the Comporta itself is gone.
    std::function<void()> espera() const;

private:
    struct Estado {
        std::mutex trava;
        std::condition_variable mudou;
        bool aberta = false;
    };
    std::shared_ptr<Estado> _estado;
};

// verificar_atualizacao answering with a version file given as JSON text, decoded as the
// real check decodes it, whatever its version (nothing for an empty text or one that does
// not decode). It records the version it was asked about, and can be held before
// answering until soltar().
class AtualizacaoFalsa {
public:
    AtualizacaoFalsa();
    ~AtualizacaoFalsa();  // releases a held check

    // Sets the answer of later checks; a held check waits for soltar() before answering.
    void responder(std::string resposta_json, bool segurar = false);
    Motor::VerificarAtualizacao funcao() const;
    void soltar();
    // The version passed to the check, once it has been called (waits for the call).
    std::optional<std::string> versao_perguntada() const;

private:
    struct Estado {
        std::mutex trava;
        std::condition_variable mudou;
        std::string resposta_json;
        bool segurar = false;
        std::optional<std::string> perguntada;
    };
    std::shared_ptr<Estado> _estado;
};

}  // namespace talvora::teste
