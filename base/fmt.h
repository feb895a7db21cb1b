#pragma once
// Formatted printing as the C library does it, except that the exponent of %e, %E, %g
// and %G always has three digits (1e-005, 1.234568e+008): the form the program's files
// and screens have always carried. Every printf-style output of the program goes here.
#include <cstdarg>
#include <cstddef>
#include <cstdio>

// Like vsnprintf: formats into buf (always terminated when size > 0) and returns the
// length the whole text would have.
int fmt_vsnprintf(char *buf, size_t size, const char *fmt, va_list ap);
int fmt_snprintf(char *buf, size_t size, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
// Like fprintf; returns the number of bytes written, or -1.
int fmt_fprintf(FILE *f, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
