#!/usr/bin/env bash
# The shader tools from the command line, on the real GPU device (headless):
#   * shader_asm reproduces every committed data/shader/*.bin from data/shader/src, and reports
#     errors with the file and line (exit status 1);
#   * shader_disasm output assembles back to the same bytes; a damaged file is an error;
#   * shader_probe: pixel and vertex opcodes through CreatePixelShader / CreateVertexShader
#     against values worked out by hand (8-bit output, tolerance 1), constants of all three
#     kinds, a pixel shader behind fixed-function vertex processing and a vertex shader in
#     front of the fixed-function stages.
# Env: WENDRY_TOOLS (the tool executables).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
cd "$repo"
tools=${WENDRY_TOOLS:?WENDRY_TOOLS names the tools folder}
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0
check() {  # name, expected, actual
    if [ "$2" == "$3" ]; then passed=$((passed + 1)); else echo "FAIL $1: expected '$2', got '$3'"; failures=$((failures + 1)); fi
}

# Assembler and disassembler.
"$tools/shader_asm" --all data/shader/src "$work" >/dev/null
for bin in data/shader/*.bin; do
    name=$(basename "$bin")
    cmp -s "$bin" "$work/$name" && check "asm $name" same same || check "asm $name" same differs
    "$tools/shader_disasm" "$bin" >"$work/rt.asm"
    "$tools/shader_asm" "$work/rt.asm" "$work/rt.bin"
    cmp -s "$bin" "$work/rt.bin" && check "disasm $name" same same || check "disasm $name" same differs
done
printf 'ps_2_0\n; comment\nmov r0, v5\n' >"$work/bad.asm"
set +e
msg=$("$tools/shader_asm" "$work/bad.asm" "$work/bad.bin" 2>&1); status=$?
set -e
check "asm error status" 1 "$status"
case "$msg" in *"bad.asm: line 3:"*) check "asm error line" yes yes ;; *) check "asm error line" yes "$msg" ;; esac
head -c 10 data/shader/ps_bloom.bin >"$work/cut.bin"
if "$tools/shader_disasm" "$work/cut.bin" >/dev/null 2>&1; then check "disasm damaged" fails passes; else check "disasm damaged" fails fails; fi

# Probe: one pixel of a 16 x 16 target; output "X Y R G B A". The back buffer has no alpha
# channel (X8R8G8B8), so alpha always reads 255 there.
probe() {  # expected "R G B A", then probe arguments
    local want=$1; shift
    local got
    got=$("$tools/shader_probe" --size 16x16 --at 8,8 "$@" 2>&1 | cut -d' ' -f3- || true)
    local ok=yes
    read -r -a w <<<"$want"; read -r -a g <<<"$got"
    [ "${#g[@]}" -eq 4 ] || ok=no
    if [ $ok = yes ]; then
        for k in 0 1 2 3; do
            d=$((w[k] - g[k])); [ ${d#-} -le 1 ] || ok=no
        done
    fi
    if [ $ok = yes ]; then passed=$((passed + 1)); else echo "FAIL probe $*: expected '$want', got '$got'"; failures=$((failures + 1)); fi
}
ps() {  # expected, pixel shader body (reads c0..c2), more probe arguments
    local want=$1 body=$2; shift 2
    printf 'ps_2_0\n%b\nmov oC0, r0\n' "$body" >"$work/p.asm"
    probe "$want" --ps "$work/p.asm" --pc 0=0.25,0.5,0.75,1 --pc 1=0.5,0.25,-0.5,2 --pc 2=0,1,0.1,0.3 "$@"
}
ps "64 128 191 255" 'mov r0, c0'
ps "191 255 255 255" 'add_sat r0, c0, c1.x'
ps "32 0 0 255" 'mul r0, c0, c1.x\nmov r0.yz, c2.x\nmov r0.w, c2.y'
ps "159 159 159 255" 'dp3 r0, c0, c1\nadd r0, r0, c0.z'
ps "64 64 64 255" 'rcp r0, c1.w\nmul r0, r0, c1.x'
ps "128 128 128 255" 'rsq r0, c0.x\nmul r0, r0, c0.x'
ps "64 128 191 255" 'cmp r0, -c0.x, c1.z, c0\nmax r0, r0, c2.x'
ps "64 128 185 255" 'lrp r0, c2, c1.x, c0\nmov r0.w, c2.y'
ps "128 128 128 255" 'pow r0, c0.x, c1.x'
ps "64 64 64 255" 'exp r0, -c1.w'
ps "64 255 128 255" 'frc r0, c1.w\nadd r0, r0, c0\nmov r0.y, c2.y\nmov r0.z, c1.x'
ps "0 255 0 255" 'dp2add r0, c0, c1, -c0.y\nmov r0.yw, c2.y'
printf 'ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n' >"$work/t.asm"
probe "255 0 0 255" --ps "$work/t.asm" --solid 0=FFFF0000
# Vertex shaders in front of the fixed-function stages; c0-c3 the device's projection.
vs() {  # expected, vertex shader body leaving the colour in oD0, more probe arguments
    local want=$1 body=$2; shift 2
    printf 'vs_2_0\ndcl_position v0\ndcl_color v1\nmul r0, v0.x, c0\nmad r0, v0.y, c1, r0\nmad r0, v0.z, c2, r0\nmad oPos, v0.w, c3, r0\n%b\n' "$body" >"$work/v.asm"
    probe "$want" --vs "$work/v.asm" --projection --vc 4=0.25,0.5,0.75,1 --vc 5=0.5,0.25,-0.5,2 "$@"
}
vs "64 128 191 255" 'mov oD0, c4'
vs "255 255 255 255" 'sge oD0, c4, c5.yyyy\nmov oD0.w, c4.w'
vs "0 0 255 255" 'slt oD0, c4, c5.z\nmov oD0.zw, c4.w'
vs "255 255 128 255" 'lit r1, c4.wyxw\nmov oD0, r1'
vs "128 128 64 255" 'defi i0, 2, 0, 0, 0\nmov r1, -c5.y\nrep i0\nadd r1, r1, c4.x\nendrep\nmov oD0, r1\nadd oD0.xy, r1, c4.x\nmov oD0.w, c4.w'
vs "64 64 255 255" 'def c10, 2, 0, 0, 0\nmova a0.x, c10.x\nmov oD0, c[a0.x + 2]\nmov oD0.y, c4.x\nmov oD0.zw, c4.w'
vs "64 0 0 255" 'mov oD0, c4.x\nif b3\nmov oD0, c5\nendif\nmov oD0.yzw, c6' --vb 3=0 --vc 6=0.25,0,0,1
vs "128 64 0 255" 'mov oD0, c4.x\nif b3\nmov oD0, c5\nendif\nmov oD0.zw, c6' --vb 3=1 --vc 6=0.25,0,0,1
vs "191 191 191 255" 'mov r1, c5.z\nloop aL, i2\nadd r1, r1, c4.x\nendloop\nmov oD0, r1\nmov oD0.w, c4.w' --vi 2=5,0,1,0
vs "64 128 191 255" 'mov oD0, v1' --color FF4080BF
# The shockwave pass ignores the undefined fourth component of c0, even when it is NaN.
sw() { "$tools/shader_probe" --size 64x48 --ps data/shader/ps_shockwave.bin --texture 0=data/texture/tirra.png \
         --pc 0=0.5,0.5,0.02,"$1" --at 10,10 --at 32,12 --at 40,30 --at 32,24; }
check "shockwave ignores c0.w" "$(sw 0)" "$(sw nan)"
# The device reports no shader support to a probe that asks for none; here shaders work, so a
# vertex shader that is not one fails to load.
set +e
"$tools/shader_probe" --size 16x16 --at 1,1 --vs data/shader/ps_bloom.bin >/dev/null 2>&1; status=$?
set -e
check "probe refuses a pixel shader as vertex shader" 1 "$status"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
