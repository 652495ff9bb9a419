#!/usr/bin/python3
"""Fails when a VEX-encoded instruction appears outside the AVX2 and AVX-512 kernel namespaces
of the given libraries or objects, or an EVEX-encoded one outside the AVX-512 namespace.

The baseline runs on any x86-64 processor, so AVX, AVX2, FMA, BMI2 and AVX-512 code may only
sit in functions of ykernels::avx2 and ykernels::avx512, of the rasterizer's wide rows in
yblend::avx2 or of the platform FFT's wide passes in platform::avx2 (including their anonymous
namespaces, local lambdas and compiler clones), and AVX-512 code only in ykernels::avx512,
since level 8 runs the AVX2 builds on processors without it. A copy of a shared inline function compiled
in a wide-build file would show up here under its own (non-kernel) name, as would a static
initialiser of a wide-build file, which runs at load time on every processor.

The encoding is read from the instruction bytes, not the mnemonic, so BMI2's shlx or mulx
count as well: after any segment or address-size prefix, C4 or C5 starts a VEX instruction
and 62 an EVEX one (in 64-bit mode these bytes have no other meaning there).

usage: check_instruction_sets.py OBJDUMP FILE...
"""
import re
import subprocess
import sys

# A const member function's name carries K after the N (and a local name inside one _ZZNK).
WIDE_OWNER = re.compile(r'^_ZZ?NK?(8ykernels(4avx2|6avx512)|6yblend4avx2|8platform4avx2)')
AVX512_OWNER = re.compile(r'^_ZZ?NK?8ykernels6avx512')
SYMBOL = re.compile(r'^[0-9a-f]+ <(.+)>:$')
PREFIXES = {'26', '2e', '36', '3e', '64', '65', '67'}


def encoding(raw):
    """'vex', 'evex' or None for a plain instruction."""
    for byte in raw.split():
        if byte in PREFIXES:
            continue
        if byte in ('c4', 'c5'):
            return 'vex'
        return 'evex' if byte == '62' else None
    return None


def demangle(names):
    try:
        out = subprocess.run(['c++filt'], input='\n'.join(names), capture_output=True,
                             text=True, check=True).stdout.splitlines()
        return out if len(out) == len(names) else names
    except (OSError, subprocess.CalledProcessError):
        return names


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    objdump = sys.argv[1]
    offenders = {}
    wide_functions = set()
    functions = 0
    instructions = 0
    wide_vex = 0
    for path in sys.argv[2:]:
        proc = subprocess.Popen([objdump, '-d', '-w', path], stdout=subprocess.PIPE, text=True)
        owner = None
        for line in proc.stdout:
            line = line.rstrip('\n')
            m = SYMBOL.match(line)
            if m:
                owner = m.group(1)
                functions += 1
                continue
            fields = line.split('\t')
            if len(fields) < 3 or not fields[0].strip().endswith(':'):
                continue
            instructions += 1
            kind = encoding(fields[1])
            if kind is None:
                continue
            allowed = AVX512_OWNER if kind == 'evex' else WIDE_OWNER
            if owner is not None and allowed.match(owner):
                wide_functions.add(owner)
                wide_vex += 1
                continue
            key = (path, owner or '?')
            offenders.setdefault(key, (kind, fields[2].strip()))
        if proc.wait() != 0:
            print(f'{objdump} failed on {path}')
            return 2
    # A disassembly that yields nothing means the tool or the parsing is broken, not that
    # the code is clean.
    if functions == 0 or instructions == 0:
        print('no instructions found: cannot check')
        return 2
    print(f'{functions} functions, {instructions} instructions; '
          f'{wide_vex} wide instructions in {len(wide_functions)} wide-build functions')
    if offenders:
        names = demangle([owner for (_, owner) in offenders])
        for ((path, _), (kind, example)), name in zip(offenders.items(), names):
            where = 'the AVX-512 builds' if kind == 'evex' else 'the wide builds'
            print(f'{kind.upper()} instruction outside {where}: {name} in {path} (e.g. {example})')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
