// Field formatters: CPF/CNPJ, CEP, amounts and quantities, dates, the access key, and
// the number reader under them. Tables of cases; each row is what a user reads on paper.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <locale>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "erro.hpp"
#include "formatting.hpp"
#include "support/pasta_temporaria.hpp"
#include "support/processos.hpp"

using namespace talvora;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();

// A value as the receipt hands it over: text from the XML, a number, or nothing.
using Entrada = std::variant<std::string, double, std::nullopt_t>;

std::string descrever(const Entrada& e) {
    if (const auto* s = std::get_if<std::string>(&e)) return "texto '" + *s + "'";
    if (const auto* d = std::get_if<double>(&e)) return "número " + std::to_string(*d);
    return "ausente";
}

template <class F>
std::string aplicar(F fmt, const Entrada& e) {
    return std::visit(
        [&](const auto& v) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
                return fmt(std::string_view(v));
            else
                return fmt(v);
        },
        e);
}

struct CasoValor {
    Entrada entrada;
    std::string money;
    std::string qtd;
};

const CasoValor CASOS_VALOR[] = {
    // The reference table.
    {1234.5, "1.234,50", "1.234,5000"},
    {std::string("0.1"), "0,10", "0,1000"},
    {std::string("1000000"), "1.000.000,00", "1.000.000,0000"},
    {std::string("1_000"), "1.000,00", "1.000,0000"},
    {-2.0, "-2,00", "-2,0000"},
    {std::string("-0.001"), "-0,00", "-0,0010"},
    {std::string(""), "0,00", "0,0000"},
    {std::nullopt, "0,00", "0,0000"},
    {std::string("abc"), "0,00", "0,0000"},
    {std::string("1,5"), "0,00", "0,0000"},
    // The double's exact value is rounded, an exact tie to the even digit.
    {std::string("2.675"), "2,67", "2,6750"},  // 2.67499999...
    {std::string("0.125"), "0,12", "0,1250"},  // exact tie
    {std::string("0.375"), "0,38", "0,3750"},  // exact tie, odd digit rounds up
    {std::string("0.625"), "0,62", "0,6250"},
    {std::string("0.5"), "0,50", "0,5000"},
    {std::string("0.005"), "0,01", "0,0050"},    // 0.00500000000000000010...
    {std::string("1.005"), "1,00", "1,0050"},    // 1.00499999...
    {std::string("0.03125"), "0,03", "0,0312"},  // exact tie at the fourth decimal
    {std::string("0.09375"), "0,09", "0,0938"},
    {std::string("-0.005"), "-0,01", "-0,0050"},
    {std::string("999.995"), "1.000,00", "999,9950"},  // 999.995000000000004547...
    // Grouping.
    {std::string("999"), "999,00", "999,0000"},
    {std::string("1000"), "1.000,00", "1.000,0000"},
    {std::string("-1234567.891"), "-1.234.567,89", "-1.234.567,8910"},
    {123456789012.0, "123.456.789.012,00", "123.456.789.012,0000"},
    // Negative zero and tiny negatives keep their sign.
    {-0.0, "-0,00", "-0,0000"},
    {std::string("-0"), "-0,00", "-0,0000"},
    {std::string("-0.0"), "-0,00", "-0,0000"},
    {-1e-300, "-0,00", "-0,0000"},
    {std::string("0"), "0,00", "0,0000"},
    // Infinities and NaN.
    {INF, "inf", "inf"},
    {-INF, "-inf", "-inf"},
    {NAN_, "nan", "nan"},
    {-NAN_, "nan", "nan"},
    {std::string("inf"), "inf", "inf"},
    {std::string("-Infinity"), "-inf", "-inf"},
    {std::string("+INF"), "inf", "inf"},
    {std::string("NaN"), "nan", "nan"},
    {std::string("-nan"), "nan", "nan"},
    {std::string("+nAn"), "nan", "nan"},
    // Out of range, as a correctly rounded reader gives.
    {std::string("1e400"), "inf", "inf"},
    {std::string("-1e400"), "-inf", "-inf"},
    {std::string("1e-400"), "0,00", "0,0000"},
    {std::string("-1e-400"), "-0,00", "-0,0000"},
    // Sign and white space around.
    {std::string("+1.5"), "1,50", "1,5000"},
    {std::string("  1.5\t\n"), "1,50", "1,5000"},
    {std::string("\u00A01.5\u00A0"), "1,50", "1,5000"},
    {std::string("\u3000\u20031.5\u2028"), "1,50", "1,5000"},
    {std::string("\u200B1.5"), "0,00", "0,0000"},  // zero-width space is not white space
    {std::string("1.5\u200B"), "0,00", "0,0000"},
    // Forms a reader of another syntax or locale might take.
    {std::string("1.234,56"), "0,00", "0,0000"},
    {std::string("1,234.56"), "0,00", "0,0000"},
    {std::string("0x1A"), "0,00", "0,0000"},
    {std::string("1__000"), "0,00", "0,0000"},
    {std::string("R$ 10"), "0,00", "0,0000"},
};

TEST(FmtMoneyQtd, Tabela) {
    for (const auto& c : CASOS_VALOR) {
        SCOPED_TRACE(descrever(c.entrada));
        EXPECT_EQ(aplicar([](auto v) { return fmt_money(v); }, c.entrada), c.money);
        EXPECT_EQ(aplicar([](auto v) { return fmt_qtd(v); }, c.entrada), c.qtd);
    }
}

TEST(FmtMoneyQtd, ValoresEnormesSaemPorInteiro) {
    EXPECT_EQ(fmt_money(1e300),
              "1.000.000.000.000.000.052.504.760.255.204.420.248.704.468.581.108.159.154.915.854.115.511."
              "802.457.988.908.195.786.371.375.080.447.864.043.704.443.832.883.878.176.942.523.235.360.430."
              "575.644.792.184.786.706.982.848.387.200.926.575.803.737.830.233.794.788.090.059.368.953.234."
              "970.799.945.081.119.038.967.640.880.074.652.742.780.142.494.579.258.788.820.056.842.838.115."
              "669.472.196.386.865.459.400.540.160,00");
    EXPECT_EQ(fmt_qtd(std::string_view("-1.7976931348623157e308")),
              "-179.769.313.486.231.570.814.527.423.731.704.356.798.070.567.525.844.996.598.917.476.803.157."
              "260.780.028.538.760.589.558.632.766.878.171.540.458.953.514.382.464.234.321.326.889.464.182."
              "768.467.546.703.537.516.986.049.910.576.551.282.076.245.490.090.389.328.944.075.868.508.455."
              "133.942.304.583.236.903.222.948.165.808.559.332.123.348.274.797.826.204.144.723.168.738.177."
              "180.919.299.881.250.404.026.184.124.858.368,0000");
}

TEST(FmtUnitario, AsCasasDoValorEntreDuasEDez) {
    struct Caso {
        std::string entrada, esperado;
    } casos[] = {
        {"1.2345", "1,2345"},
        {"5.0000000000", "5,00"},
        {"10", "10,00"},
        {"0.125", "0,125"},
        {"1234.5", "1.234,50"},
        {"1.23450", "1,2345"},
        {"0.0000000001", "0,0000000001"},
        {"0.00000000001", "0,0000000000"},  // beyond the ten decimals: rounded
        {"12345678.12", "12.345.678,12"},   // no binary digits beyond the written ones
        {"1.5e-3", "0,0015"},
        {"-2.75", "-2,75"},
        {"", "0,00"},
        {"1,2345", "0,00"},  // a comma is not a decimal point
        {"inf", "inf"},
    };
    for (const auto& c : casos) EXPECT_EQ(fmt_unitario(c.entrada), c.esperado) << c.entrada;
}

TEST(FormatarDecimal, CasasEEmpateParaPar) {
    struct Caso {
        double valor;
        int casas;
        std::string esperado;
    };
    const Caso casos[] = {
        {0.5, 0, "0"},
        {1.5, 0, "2"},
        {2.5, 0, "2"},
        {-2.5, 0, "-2"},
        {1234.0, 0, "1.234"},
        {0.125, 1, "0,1"},
        {1234.5678, 3, "1.234,568"},
        {4.9e-324, 2, "0,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.valor) + " com " + std::to_string(c.casas) + " casas");
        EXPECT_EQ(formatar_decimal(c.valor, c.casas), c.esperado);
    }
}

TEST(AgruparMilhares, GruposDeTresAPartirDaDireita) {
    const std::pair<std::string, std::string> casos[] = {
        {"", ""}, {"1", "1"}, {"123", "123"}, {"1234", "1.234"}, {"123456", "123.456"}, {"1234567", "1.234.567"},
    };
    for (const auto& [digitos, esperado] : casos) EXPECT_EQ(agrupar_milhares(digitos, '.'), esperado) << digitos;
    EXPECT_EQ(agrupar_milhares("1234567", ' '), "1 234 567");
}

struct CasoLeitura {
    std::string texto;
    std::optional<double> esperado;  // nothing: not a literal
};

const CasoLeitura CASOS_LEITURA[] = {
    {"1", 1.0},
    {"+1", 1.0},
    {"-1", -1.0},
    {"007", 7.0},
    {"1.", 1.0},
    {".5", 0.5},
    {"-.5", -0.5},
    {"+.5", 0.5},
    {"1.e2", 100.0},
    {"1.5e3", 1500.0},
    {"1.5E3", 1500.0},
    {"1.5e+3", 1500.0},
    {"1.5e-3", 0.0015},
    {"2.5e0", 2.5},
    {"1_000", 1000.0},
    {"1_000_000.000_1", 1000000.0001},
    {"1e1_0", 1e10},
    {"12_3.4_5e1_2", 123.45e12},
    {" \t1.5\r\n", 1.5},
    {"\u00A0-2\u00A0", -2.0},
    {"\u2003+3\u3000", 3.0},
    {"1.7976931348623157e308", 1.7976931348623157e308},
    {"2.4703282292062328e-324", std::numeric_limits<double>::denorm_min()},
    // Beyond the range of a double.
    {"1.7976931348623159e308", INF},
    {"1e99999999999999999999999", INF},
    {"-1e99999999999999999999999", -INF},
    {"0.001e312", INF},
    {"1" + std::string(400, '0') + "e-10", INF},  // negative exponent, still an overflow
    {"1e-99999999999999999999999", 0.0},
    {"1000e-330", 0.0},
    {"0." + std::string(400, '0') + "1e10", 0.0},  // positive exponent, still an underflow
    {"2.4703282292062327e-324", 0.0},
    {"0e99999999999999999999999", 0.0},
    // Not literals.
    {"", std::nullopt},
    {" ", std::nullopt},
    {"\u00A0", std::nullopt},
    {"abc", std::nullopt},
    {"1,5", std::nullopt},
    {"1.234,56", std::nullopt},
    {"1,234.56", std::nullopt},
    {"1 000", std::nullopt},
    {"0x1A", std::nullopt},
    {"0x1p3", std::nullopt},
    {".", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"+-1", std::nullopt},
    {"--1", std::nullopt},
    {"1.2.3", std::nullopt},
    {"e5", std::nullopt},
    {".e5", std::nullopt},
    {"1e", std::nullopt},
    {"1e+", std::nullopt},
    {"1e5.5", std::nullopt},
    {"1e5e5", std::nullopt},
    {"1d", std::nullopt},
    {"1f", std::nullopt},
    {"1__000", std::nullopt},
    {"_1", std::nullopt},
    {"1_", std::nullopt},
    {"-_1", std::nullopt},
    {"+_1", std::nullopt},
    {"1_.5", std::nullopt},
    {"1._5", std::nullopt},
    {"_.5", std::nullopt},
    {"1_e5", std::nullopt},
    {"1e_5", std::nullopt},
    {"1e5_", std::nullopt},
    {"1e+_5", std::nullopt},
    {"\u200B1", std::nullopt},
    {"1\u200B", std::nullopt},
    {std::string("1\0", 2), std::nullopt},
    {"in_f", std::nullopt},
    {"inf_", std::nullopt},
    {"infinit", std::nullopt},
    {"infinityy", std::nullopt},
    {"nan(1)", std::nullopt},
    {"nana", std::nullopt},
    {"- inf", std::nullopt},
};

TEST(LerNumero, Gramatica) {
    for (const auto& c : CASOS_LEITURA) {
        SCOPED_TRACE("'" + c.texto + "'");
        const std::optional<double> lido = ler_numero(c.texto);
        ASSERT_EQ(lido.has_value(), c.esperado.has_value());
        if (!lido) continue;
        EXPECT_EQ(*lido, *c.esperado);
        EXPECT_EQ(std::signbit(*lido), std::signbit(*c.esperado));
    }
}

TEST(LerNumero, ZeroNegativoEmSubfluxo) {
    for (const char* texto : {"-1e-400", "-1000e-330", "-0", "-2.4703282292062327e-324"}) {
        SCOPED_TRACE(texto);
        const auto lido = ler_numero(texto);
        ASSERT_TRUE(lido);
        EXPECT_EQ(*lido, 0.0);
        EXPECT_TRUE(std::signbit(*lido));
    }
}

TEST(LerNumero, InfinitoENan) {
    for (const char* texto : {"inf", "INF", "Infinity", "+iNfInItY"}) EXPECT_EQ(ler_numero(texto), INF) << texto;
    for (const char* texto : {"-inf", "-INFINITY"}) EXPECT_EQ(ler_numero(texto), -INF) << texto;
    for (const char* texto : {"nan", "NAN", "-NaN", "+nan", " nan\u00A0"}) {
        const auto lido = ler_numero(texto);
        ASSERT_TRUE(lido) << texto;
        EXPECT_TRUE(std::isnan(*lido)) << texto;
    }
}

std::string mensagem_de_erro(const std::function<void()>& chamada) {
    try {
        chamada();
    } catch (const Erro& e) {
        return e.what();
    }
    ADD_FAILURE() << "nenhum Erro lançado";
    return {};
}

struct CasoData {
    std::string entrada;
    std::string data_hora;
    std::string data;
};

const CasoData CASOS_DATA[] = {
    {"2024-03-05T14:07:09-03:00", "05/03/2024 14:07:09", "05/03/2024"},
    {"2024-03-05", "2024-03-05", "2024-03-05"},
    {"2024-03-05T", "05/03/2024 ", "05/03/2024"},
    {"", "", ""},
    {" \u00A0", "", ""},
    {"\u00A0 2024-03-05T14:07:09Z\n", "05/03/2024 14:07:09", "05/03/2024"},
    {"2024-03-05T10:00", "05/03/2024 10:00", "05/03/2024"},
    {"2024-03-05t10:00", "2024-03-05t10:00", "2024-03-05t10:00"},  // only a capital T splits
    {"2024-03-05T10:00:00T11", "05/03/2024 10:00:00", "05/03/2024"},
    {"2024-03-05T\u00E9\u00E9:00:00-03:00", "05/03/2024 \u00E9\u00E9:00:00", "05/03/2024"},  // cut counts characters
    {"--T", "// ", "//"},
};

TEST(FmtData, Tabela) {
    for (const auto& c : CASOS_DATA) {
        SCOPED_TRACE("'" + c.entrada + "'");
        EXPECT_EQ(fmt_data(c.entrada), c.data_hora);
        EXPECT_EQ(fmt_data_only(c.entrada), c.data);
    }
}

TEST(FmtData, DataMalFormadaFalhaNomeandoOValor) {
    struct Caso {
        std::string entrada;
        std::string valor_na_mensagem;
    };
    const Caso casos[] = {
        {"05/03/2024T10:00", "05/03/2024T10:00"},
        {"2024-03-05-01T10:00", "2024-03-05-01T10:00"},
        {"2024-03T10:00", "2024-03T10:00"},
        {"20240305T100000", "20240305T100000"},
        {"T10:00", "T10:00"},
        {" 2024/03/05T10:00\u00A0", "2024/03/05T10:00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE("'" + c.entrada + "'");
        const std::string esperada = "data/hora inválida: '" + c.valor_na_mensagem + "'";
        EXPECT_EQ(mensagem_de_erro([&] { fmt_data(c.entrada); }), esperada);
        EXPECT_EQ(mensagem_de_erro([&] { fmt_data_only(c.entrada); }), esperada);
    }
}

struct CasoTexto {
    std::string entrada;
    std::string esperado;
};

TEST(FmtCpfCnpj, Tabela) {
    const CasoTexto casos[] = {
        {"12345678901", "123.456.789-01"},
        {"  12345678000195  ", "12.345.678/0001-95"},
        {"\u00A012345678901\t", "123.456.789-01"},
        {"123456789012", "123456789012"},
        {" 1234567890 ", "1234567890"},
        {"abcdefghijk", "abc.def.ghi-jk"},                   // no digit or check-digit test
        {"1234567890\u00E9", "123.456.789-0\u00E9"},         // 11 characters, 12 bytes
        {"123456789\u00E9", "123456789\u00E9"},              // 10 characters, 11 bytes
        {"1234567800019\u00E3", "12.345.678/0001-9\u00E3"},  // 14 characters, 15 bytes
        {"123456780001\u00E3", "123456780001\u00E3"},        // 13 characters, 14 bytes
        {"", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE("'" + c.entrada + "'");
        EXPECT_EQ(fmt_cpf_cnpj(c.entrada), c.esperado);
    }
}

TEST(FmtCep, Tabela) {
    const CasoTexto casos[] = {
        {"01310100", "01310-100"},
        {" 01310100\u00A0", "01310-100"},
        {"01310-100", "01310-100"},
        {"0131010", "0131010"},
        {"0131010\u00E3", "01310-10\u00E3"},  // 8 characters, 9 bytes
        {"013101\u00E3", "013101\u00E3"},     // 7 characters, 8 bytes
        {"", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE("'" + c.entrada + "'");
        EXPECT_EQ(fmt_cep(c.entrada), c.esperado);
    }
}

TEST(FmtChave, Tabela) {
    const CasoTexto casos[] = {
        {"35240312345678000195650010000000011234567890", "3524 0312 3456 7800 0195 6500 1000 0000 0112 3456 7890"},
        {"123456", "1234 56"},
        {" 123456\u00A0", "1234 56"},
        {"1234", "1234"},
        {"12345678", "1234 5678"},
        {"1", "1"},
        {"", ""},
        {"12\u00E94567", "12\u00E94 567"},
        {"\u00E3\u00E9\u00ED\u00F5\u00FA", "\u00E3\u00E9\u00ED\u00F5 \u00FA"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE("'" + c.entrada + "'");
        EXPECT_EQ(fmt_chave(c.entrada), c.esperado);
    }
}

// Puts the global C and C++ locales back however the test ends.
class LocaleGlobal {
public:
    explicit LocaleGlobal(const std::locale& novo)
        : _c_anterior(std::setlocale(LC_ALL, nullptr)), _cpp_anterior(std::locale::global(novo)) {}
    ~LocaleGlobal() {
        std::locale::global(_cpp_anterior);
        std::setlocale(LC_ALL, _c_anterior.c_str());
    }
    LocaleGlobal(const LocaleGlobal&) = delete;
    LocaleGlobal& operator=(const LocaleGlobal&) = delete;

private:
    std::string _c_anterior;  // read before the swap: std::locale::global also sets the C locale
    std::locale _cpp_anterior;
};

// The window runs under the user's pt_BR locale; every result must stay the same.
TEST(Formatacao, IndependeDoLocaleGlobal) {
#ifdef _WIN32
    // Windows' C runtime knows the locale by its Windows name; libstdc++ there has only "C".
    struct CRestaurado {
        std::string anterior = std::setlocale(LC_ALL, nullptr);
        ~CRestaurado() { std::setlocale(LC_ALL, anterior.c_str()); }
    } guarda;
    if (!std::setlocale(LC_ALL, "Portuguese_Brazil.1252")) GTEST_SKIP() << "locale Portuguese_Brazil indisponível";
#else
    // The window runs under the user's pt_BR locale. Where it is not generated on this
    // machine, compile it into a private folder (glibc reads LOCPATH at setlocale time).
    static talvora::teste::PastaTemporaria locais;
    std::locale pt_br;
    try {
        pt_br = std::locale("pt_BR.UTF-8");
    } catch (const std::runtime_error&) {
        talvora::teste::executar({"localedef", "-i", "pt_BR", "-f", "UTF-8", (locais / "pt_BR.UTF-8").string()});
        setenv("LOCPATH", locais.caminho().c_str(), 1);
        try {
            pt_br = std::locale("pt_BR.UTF-8");
        } catch (const std::runtime_error&) {
            GTEST_SKIP() << "locale pt_BR.UTF-8 indisponível (localedef falhou)";
        }
    }
    LocaleGlobal guarda(pt_br);
#endif
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    for (const auto& c : CASOS_VALOR) {
        SCOPED_TRACE(descrever(c.entrada));
        EXPECT_EQ(aplicar([](auto v) { return fmt_money(v); }, c.entrada), c.money);
        EXPECT_EQ(aplicar([](auto v) { return fmt_qtd(v); }, c.entrada), c.qtd);
    }
    for (const auto& c : CASOS_LEITURA) {
        SCOPED_TRACE("'" + c.texto + "'");
        const std::optional<double> lido = ler_numero(c.texto);
        ASSERT_EQ(lido.has_value(), c.esperado.has_value());
        if (lido) {
            EXPECT_EQ(*lido, *c.esperado);
        }
    }
    for (const auto& c : CASOS_DATA) EXPECT_EQ(fmt_data(c.entrada), c.data_hora);
}

}  // namespace
