// The NFC-e receipt, read back as a user meets it: pdfinfo for pages and title, pdftotext
// for the texts in order, zbarimg for the QR Code.
#include <gtest/gtest.h>

#include <functional>
#include <system_error>
#include <thread>

#include "danfce.hpp"
#include "danfce_doc.hpp"
#include "formatting.hpp"
#include "support/corpus.hpp"
#include "support/fixtures.hpp"
#include "support/leitura_pdf.hpp"
#include "support/pasta_temporaria.hpp"
#include "support/processos.hpp"

namespace talvora {
namespace {

namespace fs = std::filesystem;
using teste::NotaFixture;
using teste::PastaTemporaria;

struct Recibo {
    PastaTemporaria pasta;
    fs::path pdf;
    std::string texto;  // the whole document, physical layout, as teste::texto_corrido gives it
};

std::unique_ptr<Recibo> renderizar(const std::string& xml) {
    auto r = std::make_unique<Recibo>();
    r->pdf = r->pasta / "danfce.pdf";
    teste::guardar_entrada(xml);
    const ArvoreXml arvore = analisar_xml(xml);
    gerar_danfce(arvore.raiz(), r->pdf.string());
    r->texto = teste::texto_corrido(teste::texto_pdf(r->pdf, 0, true));
    return r;
}

std::unique_ptr<Recibo> renderizar(const NotaFixture& nota) { return renderizar(teste::gerar_xml(nota)); }

// Every text appears, in this order, each after the previous one.
::testing::AssertionResult em_ordem(const std::string& texto, const std::vector<std::string>& esperados) {
    std::size_t pos = 0;
    for (const auto& e : esperados) {
        const std::size_t achado = texto.find(e, pos);
        if (achado == std::string::npos)
            return ::testing::AssertionFailure() << "'" << e << "' não encontrado depois da posição " << pos << " em:\n"
                                                 << texto;
        pos = achado + e.size();
    }
    return ::testing::AssertionSuccess();
}

TEST(Danfce, ReciboCompleto) {
    NotaFixture nota;
    nota.dest = teste::DestFixture{"12345678901", "", "MARIA DA SILVA"};
    nota.v_desc = "1.50";
    nota.v_nf = "18.50";
    nota.pagamentos = {{"03", "10.00"}, {"01", "10.00"}};
    nota.v_troco = "1.50";
    const auto r = renderizar(nota);

    const auto info = teste::info_pdf(r->pdf);
    EXPECT_EQ(info.paginas, 1);
    EXPECT_EQ(info.titulo, "DANFCE");
    ASSERT_EQ(info.tamanhos.size(), 1u);
    EXPECT_NEAR(info.tamanhos[0].largura_pt, 226.77, 0.01);
    EXPECT_NEAR(info.tamanhos[0].altura_pt, 841.89, 0.01);

    EXPECT_TRUE(em_ordem(r->texto, {
                                       "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL",
                                       "LOJA EXEMPLO LTDA",
                                       "CNPJ: 12.345.678/0001-95 IE: 123456789012",
                                       "RUA DAS FLORES, 100 - CENTRO",
                                       "SAO PAULO/SP",
                                       "DANFCE - Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica",
                                       "ITEM DESCRIÇÃO",
                                       "001 PRODUTO TESTE",
                                       "1,0000 UN x 10,00 10,00",
                                       "002 OUTRO PRODUTO",
                                       "2,5000 KG x 4,00 10,00",
                                       "Qtd. total de itens 2",
                                       "Valor total R$ 20,00",
                                       "Desconto R$ 1,50",
                                       "VALOR A PAGAR R$ 18,50",
                                       "FORMA DE PAGAMENTO",
                                       "Cartão de Crédito 10,00",
                                       "Dinheiro 10,00",
                                       "Troco R$ 1,50",
                                       "CONSUMIDOR CPF/CNPJ: 123.456.789-01",
                                       "MARIA DA SILVA",
                                       "Valor aproximado dos tributos: R$ 3,50 (Lei Federal 12.741/2012)",
                                       "NFC-e Nº 123 Série 1",
                                       "Emissão: 05/03/2024 14:07:09",
                                       "Protocolo de autorização: 135240000000001",
                                       "05/03/2024 14:07:30",
                                       "Consulte pela Chave de Acesso em:",
                                       "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta",
                                       fmt_chave(nota.chave),
                                   }));
    EXPECT_EQ(r->texto.find("NÃO IDENTIFICADO"), std::string::npos);
    EXPECT_EQ(teste::decodificar_codigos(r->pdf, 1, 150), std::vector<std::string>{*nota.qr_code});
    EXPECT_TRUE(teste::qpdf_ok(r->pdf));
    EXPECT_LT(fs::file_size(r->pdf), 12000u);
}

TEST(Danfce, Variacoes) {
    const auto sem_endereco = [](std::string& xml) {
        const auto ini = xml.find("<enderEmit>");
        const auto fim = xml.find("</enderEmit>");
        xml.erase(ini, fim + std::string("</enderEmit>").size() - ini);
    };
    struct Caso {
        std::string nome;
        std::function<void(NotaFixture&)> ajustar;
        std::vector<std::string> presentes;  // in this order
        std::vector<std::string> ausentes;
        std::function<void(std::string&)> editar_xml = nullptr;
    } casos[] = {
        {"producao", [](NotaFixture& n) { n.tp_amb = "1"; }, {"LOJA EXEMPLO LTDA"}, {"AMBIENTE DE HOMOLOGAÇÃO"}},
        {"sem tpAmb", [](NotaFixture& n) { n.tp_amb.reset(); }, {"LOJA EXEMPLO LTDA"}, {"AMBIENTE DE HOMOLOGAÇÃO"}},
        {"padrao",
         [](NotaFixture&) {},
         {"AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL LOJA EXEMPLO LTDA", "FORMA DE PAGAMENTO Dinheiro 20,00",
          "CONSUMIDOR NÃO IDENTIFICADO Valor aproximado"},
         {"Desconto", "Troco", "CPF/CNPJ"}},
        {"codigos fora da tabela",
         [](NotaFixture& n) {
             n.pagamentos = {{"20", "1.00"}, {"1", "2.00"}, {"", "3.00"}, {"99", "4.00"}};
         },
         {"Outros 1,00", "Outros 2,00", "Outros 3,00", "Outros 4,00"},
         {}},
        {"vPag ausente",
         [](NotaFixture&) {},
         {"Dinheiro 0,00"},
         {},
         [](std::string& xml) { xml.replace(xml.find("<vPag>20.00</vPag>"), 18, ""); }},
        {"troco zero", [](NotaFixture& n) { n.v_troco = "0.00"; }, {"Dinheiro"}, {"Troco"}},
        {"troco vazio", [](NotaFixture& n) { n.v_troco = ""; }, {"Dinheiro"}, {"Troco"}},
        {"desconto zero",
         [](NotaFixture& n) { n.v_desc = "0.00"; },
         {"Valor total R$ 20,00 VALOR A PAGAR"},
         {"Desconto"}},
        {"desconto vazio", [](NotaFixture& n) { n.v_desc = ""; }, {"VALOR A PAGAR"}, {"Desconto"}},
        {"sem pag",
         [](NotaFixture& n) { n.com_pag = false; },
         {"VALOR A PAGAR R$ 20,00 CONSUMIDOR NÃO IDENTIFICADO"},
         {"FORMA DE PAGAMENTO"}},
        {"cpf sem nome",
         [](NotaFixture& n) {
             n.dest = teste::DestFixture{"12345678901", "", ""};
         },
         {"CONSUMIDOR CPF/CNPJ: 123.456.789-01 Valor aproximado"},
         {"NÃO IDENTIFICADO"}},
        {"cnpj com nome",
         [](NotaFixture& n) {
             n.dest = teste::DestFixture{"", "98765432000198", "EMPRESA CLIENTE"};
         },
         {"CONSUMIDOR CPF/CNPJ: 98.765.432/0001-98 EMPRESA CLIENTE"},
         {}},
        {"cpf e cnpj",
         [](NotaFixture& n) {
             n.dest = teste::DestFixture{"12345678901", "98765432000198", ""};
         },
         {"CONSUMIDOR CPF/CNPJ: 123.456.789-01"},
         {"98.765.432/0001-98"}},
        {"dest sem documento",
         [](NotaFixture& n) {
             n.dest = teste::DestFixture{"", "", "JOSE"};
         },
         {"CONSUMIDOR CPF/CNPJ: JOSE Valor aproximado"},
         {}},
        {"sem vTotTrib",
         [](NotaFixture& n) { n.v_tot_trib.reset(); },
         {"NÃO IDENTIFICADO NFC-e Nº"},
         {"Valor aproximado"}},
        {"vTotTrib zero", [](NotaFixture& n) { n.v_tot_trib = "0.00"; }, {"tributos: R$ 0,00 (Lei"}, {}},
        {"vTotTrib invalido", [](NotaFixture& n) { n.v_tot_trib = "abc"; }, {"tributos: R$ 0,00 (Lei"}, {}},
        {"sem protocolo",
         [](NotaFixture& n) { n.com_protocolo = false; },
         {"Emissão: 05/03/2024 14:07:09 Consulte"},
         {"Protocolo"}},
        {"nProt vazio",
         [](NotaFixture& n) { n.n_prot = ""; },
         {"Emissão: 05/03/2024 14:07:09 Consulte"},
         {"Protocolo", "14:07:30"}},
        {"sem infNFeSupl",
         [](NotaFixture& n) {
             n.qr_code.reset();
             n.url_chave.reset();
         },
         {"Consulte pela Chave de Acesso em: nfce.encat.org 3524 0312"},
         {"https://"}},
        {"urlChave vazia", [](NotaFixture& n) { n.url_chave = " "; }, {"em: nfce.encat.org 3524"}, {}},
        {"vProd do item com virgula",
         [](NotaFixture& n) { n.itens[0].valor_total = "1,50"; },
         {"1,0000 UN x 10,00 0,00"},
         {}},
        {"det sem prod",
         [](NotaFixture& n) {
             n.itens = {teste::ItemFixture{}};
             n.itens[0].sem_prod = true;
         },
         {"ITEM DESCRIÇÃO 001 0,0000 x 0,00 0,00 Qtd. total de itens 1"},
         {}},
        {"sem itens", [](NotaFixture& n) { n.itens.clear(); }, {"ITEM DESCRIÇÃO Qtd. total de itens 0"}, {"PRODUTO"}},
        {"emitente sem endereco nem documentos",
         [](NotaFixture& n) {
             n.emit_cnpj = "";
             n.emit_ie = "";
         },
         {"LOJA EXEMPLO LTDA CNPJ: IE: , - / DANFCE"},
         {},
         sem_endereco},
        {"fora de Windows-1252", [](NotaFixture& n) { n.itens[0].descricao = "CAFÉ ☕ 中"; }, {"001 CAFÉ ? ?"}, {}},
        {"descricao longa quebra em palavras",
         [](NotaFixture& n) {
             n.itens[0].descricao = "CAMISETA MASCULINA MANGA CURTA ALGODAO PENTEADO ESTAMPA EXCLUSIVA COLECAO";
         },
         {"001 CAMISETA MASCULINA MANGA CURTA ALGODAO PENTEADO", "ESTAMPA EXCLUSIVA COLECAO 1,0000 UN"},
         {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        NotaFixture nota;
        c.ajustar(nota);
        std::string xml = teste::gerar_xml(nota);
        if (c.editar_xml) c.editar_xml(xml);
        const auto r = renderizar(xml);
        EXPECT_TRUE(em_ordem(r->texto, c.presentes));
        for (const auto& a : c.ausentes) EXPECT_EQ(r->texto.find(a), std::string::npos) << a << "\n" << r->texto;
    }
}

TEST(Danfce, AvisoDeHomologacaoEmVermelhoEDepoisPreto) {
    const auto r = renderizar(NotaFixture{});
    const std::string qdf = teste::executar({"qpdf", "--qdf", "--object-streams=disable", r->pdf.string(), "-"}).texto;
    const auto vermelho = qdf.find("\n0.70588 0 0 rg\n");  // RGB (180, 0, 0)
    ASSERT_NE(vermelho, std::string::npos);
    const auto texto = qdf.find(" Tj", vermelho);
    EXPECT_NE(texto, std::string::npos);
    EXPECT_NE(qdf.find("\n0 0 0 rg\n", texto), std::string::npos);
}

TEST(Danfce, TodasAsFormasDePagamento) {
    NotaFixture nota;
    nota.pagamentos.clear();
    std::vector<std::string> esperados;
    for (const auto& f : FORMAS_PAGAMENTO) {
        nota.pagamentos.push_back({std::string(f.codigo), "1.00"});
        esperados.push_back(std::string(f.rotulo) + " 1,00");
    }
    EXPECT_TRUE(em_ordem(renderizar(nota)->texto, esperados));
}

TEST(Danfce, ItensNumeradosPelaPosicao) {
    NotaFixture nota;
    nota.itens.assign(7, teste::ItemFixture{});
    const auto r = renderizar(nota);
    EXPECT_TRUE(em_ordem(r->texto, {"001 PRODUTO", "002 PRODUTO", "007 PRODUTO", "Qtd. total de itens 7"}));
}

TEST(Danfce, ListaLongaContinuaNaPaginaSeguinte) {
    NotaFixture nota;
    nota.itens.clear();
    for (int i = 1; i <= 1000; ++i) {
        teste::ItemFixture it;
        it.descricao = "ITEM " + std::to_string(i);
        nota.itens.push_back(it);
    }
    const auto r = renderizar(nota);
    const auto info = teste::info_pdf(r->pdf);
    ASSERT_GT(info.paginas, 1);
    ASSERT_EQ(info.tamanhos.size(), static_cast<std::size_t>(info.paginas));
    for (const auto& p : info.tamanhos) {
        EXPECT_NEAR(p.largura_pt, 226.77, 0.01);
        EXPECT_NEAR(p.altura_pt, 841.89, 0.01);
    }
    EXPECT_TRUE(em_ordem(r->texto, {"001 ITEM 1 ", "999 ITEM 999 ", "1000 ITEM 1000 ", "Qtd. total de itens 1000"}));
    EXPECT_NE(teste::texto_pdf(r->pdf, 2).find("ITEM "), std::string::npos);
    EXPECT_EQ(teste::decodificar_codigos(r->pdf, info.paginas, 150), std::vector<std::string>{*nota.qr_code});
}

TEST(Danfce, QrCodeNuncaCortadoNoFimDaPagina) {
    // Item counts whose QR Code falls across the bottom of page 1 for at least one of them
    // (each item is 7 mm tall, the code 45 mm).
    bool sozinho_na_pagina = false;
    for (int n = 26; n <= 34; ++n) {
        SCOPED_TRACE(n);
        NotaFixture nota;
        nota.itens.assign(static_cast<std::size_t>(n), teste::ItemFixture{});
        const auto r = renderizar(nota);
        const int paginas = teste::info_pdf(r->pdf).paginas;
        EXPECT_EQ(teste::decodificar_codigos(r->pdf, paginas, 100), std::vector<std::string>{*nota.qr_code});
        if (paginas == 2 && teste::texto_corrido(teste::texto_pdf(r->pdf, 2)).empty()) sozinho_na_pagina = true;
    }
    EXPECT_TRUE(sozinho_na_pagina);
}

TEST(Danfce, FalhasNaoDeixamArquivo) {
    struct Caso {
        std::string nome;
        std::function<void(NotaFixture&)> ajustar;
        std::string mensagem;  // the start of the message
    } casos[] = {
        {"vDesc com virgula", [](NotaFixture& n) { n.v_desc = "1,50"; }, "valor inválido em vDesc: '1,50'"},
        {"vTroco invalido", [](NotaFixture& n) { n.v_troco = "abc"; }, "valor inválido em vTroco: 'abc'"},
        {"dhEmi sem hifens", [](NotaFixture& n) { n.dh_emi = "05/03/2024T10:00"; }, ""},
        {"dhRecbto invalido sem nProt",
         [](NotaFixture& n) {
             n.n_prot = "";
             n.dh_recbto = "2024-03-05-01T10:00";
         },
         ""},
        {"qrCode grande demais", [](NotaFixture& n) { n.qr_code = std::string(5000, 'x'); },
         "não foi possível gerar o QR Code"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        NotaFixture nota;
        c.ajustar(nota);
        const ArvoreXml arvore = analisar_xml(teste::gerar_xml(nota));
        PastaTemporaria pasta;
        const fs::path destino = pasta / "danfce.pdf";
        try {
            gerar_danfce(arvore.raiz(), destino.string());
            ADD_FAILURE() << "sem exceção";
        } catch (const Erro& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.mensagem, 0), 0u) << e.what();
        }
        EXPECT_FALSE(fs::exists(destino));
    }
}

TEST(Danfce, CaminhoSemPermissaoFalhaSemArquivo) {
    const ArvoreXml arvore = analisar_xml(teste::gerar_xml(NotaFixture{}));
    PastaTemporaria pasta;
    const fs::path destino = pasta / "nao-existe" / "danfce.pdf";
    EXPECT_THROW(gerar_danfce(arvore.raiz(), destino.string()), std::system_error);
    EXPECT_FALSE(fs::exists(destino));
}

TEST(Danfce, DoisRecibosEmDuasThreads) {
    NotaFixture outra;
    outra.itens.assign(60, teste::ItemFixture{});
    outra.dest = teste::DestFixture{"12345678901", "", "CLIENTE"};
    const ArvoreXml a = analisar_xml(teste::gerar_xml(NotaFixture{}));
    const ArvoreXml b = analisar_xml(teste::gerar_xml(outra));
    const std::string esperado_a = renderizar_danfce(a.raiz());
    const std::string esperado_b = renderizar_danfce(b.raiz());
    EXPECT_NE(esperado_a, esperado_b);

    for (int rodada = 0; rodada < 20; ++rodada) {
        std::string saida_a, saida_b;
        std::thread ta([&] { saida_a = renderizar_danfce(a.raiz()); });
        std::thread tb([&] { saida_b = renderizar_danfce(b.raiz()); });
        ta.join();
        tb.join();
        EXPECT_EQ(saida_a, esperado_a);
        EXPECT_EQ(saida_b, esperado_b);
    }
}

// The primitives' geometry, driven on a receipt that is already drawn.
TEST(Danfce, PrimitivasMovemOCursor) {
    const ArvoreXml arvore = analisar_xml(teste::gerar_xml(NotaFixture{}));
    Danfce d(arvore.raiz());
    ASSERT_EQ(d.numero_paginas(), 1);
    struct Passo {
        std::string nome;
        double y_antes;
        std::function<void(Danfce&)> fazer;
        double y_depois;
        int paginas;  // total afterwards
    } passos[] = {
        {"bloco de uma linha", 10, [](Danfce& x) { x._mc("abc", 7); }, 13.4, 1},
        {"bloco com quebra de linha", 10, [](Danfce& x) { x._mc("a\nb", 7, Alinhamento::Centro, true, 3); }, 16, 1},
        {"bloco vazio ocupa uma linha", 10, [](Danfce& x) { x._mc("", 9, Alinhamento::Centro, true, 3.8); }, 13.8, 1},
        {"bloco que quebra na largura", 10, [](Danfce& x) { x._mc(std::string(80, 'W'), 7); }, 10 + 3 * 3.4,
         1},  // 31 W a line
        {"row", 10, [](Danfce& x) { x._row("a", "b"); }, 13.6, 1},
        {"row com valor largo nao quebra", 10,
         [](Danfce& x) { x._row("a", "VALOR MUITO MAIS LARGO QUE A CELULA DA DIREITA"); }, 13.6, 1},
        {"tracejado", 10, [](Danfce& x) { x._line_dashed(); }, 13, 1},
        {"avanco", 10, [](Danfce& x) { x.ln(0.5); }, 10.5, 1},
        {"linha que termina no limite cabe", 291 - 3.4, [](Danfce& x) { x._mc("fim", 7); }, 291, 1},
        {"row que passa do limite vai para nova pagina", 288, [](Danfce& x) { x._row("a", "b"); }, 6.6, 2},
        {"bloco continua na pagina seguinte", 284, [](Danfce& x) { x._mc("1\n2\n3", 7); }, 6.4, 3},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.nome);
        d.set_y(p.y_antes);
        p.fazer(d);
        EXPECT_NEAR(d.get_y(), p.y_depois, 1e-9);
        EXPECT_EQ(d.numero_paginas(), p.paginas);
    }
}

// The receipts of the corpus, which ESPERADO.tsv lists as converted: each one's title, key
// and QR Code as a customer would read them.
TEST(Danfce, Corpus) {
    std::size_t recibos = 0;
    for (const teste::ResultadoEsperado& esperado : teste::resultados_esperados()) {
        if (esperado.modelo != "65" || !esperado.ok) continue;
        ++recibos;
        SCOPED_TRACE(esperado.arquivo.string());
        const DocumentoFiscal doc = carregar_documento(esperado.arquivo.string());
        PastaTemporaria pasta;
        const fs::path destino = pasta / "danfce.pdf";
        ASSERT_NO_THROW(gerar_danfce(doc.root.raiz(), destino.string()));
        const auto info = teste::info_pdf(destino);
        EXPECT_EQ(info.titulo, "DANFCE");
        EXPECT_NE(teste::texto_corrido(teste::texto_pdf(destino)).find(fmt_chave(doc.chave)), std::string::npos);
        const std::string qr = doc.root.raiz().buscar("qrCode").texto_aparado();
        if (!qr.empty()) {
            EXPECT_EQ(teste::decodificar_codigos(destino, info.paginas, 150), std::vector<std::string>{qr});
        }
    }
    EXPECT_GT(recibos, 0u);
}

}  // namespace
}  // namespace talvora
