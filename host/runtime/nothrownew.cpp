// The nothrow forms of operator new, linked into host.dll and every module in
// place of the compiler runtime's, which calls the throwing form inside a try:
// with the heap run out that made an exception for every failed allocation
// (its memory from the runtime's emergency reserve), while these only answer
// null. What they return is freed by the runtime's operator delete, which
// frees with free.
#include <cstdlib>
#include <new>

void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
    return std::malloc(n ? n : 1);
}

void *operator new[](std::size_t n, const std::nothrow_t &) noexcept {
    return std::malloc(n ? n : 1);
}
