// The document loader on arbitrary bytes: every input is written to one file in memory
// (/dev/shm) and loaded as the converter loads it. Rejections and read failures are
// outcomes; a crash, a sanitizer report, a hang or runaway memory is a finding.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "exigir.hpp"
#include "text_utils.hpp"
#include "xml_utils.hpp"

namespace {

// One file per process, removed at exit; never destroyed, so the exit handler can use it.
const std::string& _arquivo() {
    static const std::string* caminho = [] {
        auto* c = new std::string("/dev/shm/talvora-fuzz-carregar-" + std::to_string(::getpid()) + ".xml");
        std::atexit([] { std::remove(_arquivo().c_str()); });
        return c;
    }();
    return *caminho;
}

// Reads what a renderer reads, so that lookups over odd trees run too.
void _percorrer(const talvora::DocumentoFiscal& doc) {
    const talvora::Elemento inf_nfe = talvora::_find_recursive(doc.root.raiz(), "infNFe");
    for (const auto& det : inf_nfe.filhos("det")) {
        const auto prod = det.filho("prod");
        (void)prod.filho("xProd").texto_aparado();
        (void)det.atributo("nItem");
    }
    (void)inf_nfe.filho("emit").buscar("xNome").texto();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    {
        std::ofstream out(_arquivo(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(dados), static_cast<std::streamsize>(tamanho));
        if (!out) std::abort();
    }
    try {
        const talvora::DocumentoFiscal doc = talvora::carregar_documento(_arquivo());
        using talvora::fuzz::exigir;
        exigir(doc.caminho == _arquivo(), "caminho como foi pedido");
        exigir(doc.modelo == "55" || doc.modelo == "65", "modelo 55 ou 65");
        exigir(talvora::classificar_situacao(doc.root.raiz()) == talvora::nome_situacao(doc.situacao.uso),
               "uma só classificação");
        exigir(talvora::utf8_valido(doc.xml), "xml em UTF-8");
        exigir(talvora::utf8_valido(doc.chave) && talvora::utf8_valido(doc.numero), "chave e numero em UTF-8");
        _percorrer(doc);
    } catch (const std::exception&) {
        // XmlInvalido, a Latin-1 parse error or an I/O error: the converter's ERRO row.
    }
    return 0;
}
