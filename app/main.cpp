#include <cstdio>

int main() {
    std::puts("Talvora: a janela ainda não foi construída nesta versão (o motor de conversão está nos testes).");
    return 1;
}
