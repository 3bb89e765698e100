#pragma once

// The peak of this process's anonymous memory (its heap, the memory the
// kernel cannot take back) over a span: the kernel's peak resident size is
// set back to the present at its start and read at its end, less the pages
// of files mapped then (the program's libraries, which a span of reads and
// writes through system calls does not change). In MiB.
class MemoriaAnonima
{
public:
    // From now on.
    MemoriaAnonima();
    // The anonymous memory when it began, and its peak since.
    double inicio() const { return m_inicio; }
    double pico() const;

private:
    double m_inicio = 0;
};
