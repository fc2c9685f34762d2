// gerar_pdfs PASTA XML...: converts each input into PASTA, one at a time, and prints one line
// per input: path, 1 or 0, the message, the PDF written. For comparing the PDFs two builds make.
#include <cstdio>

#include "processor.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: gerar_pdfs PASTA XML...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const auto r = talvora::processar_arquivo(argv[i], argv[1]);
        std::printf("%s\t%d\t%s\t%s\n", argv[i], r.ok ? 1 : 0, r.mensagem.c_str(),
                    r.pdf_path ? r.pdf_path->c_str() : "-");
    }
}
