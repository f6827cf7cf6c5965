; ps_bloom: soft glow around the bright parts of the frame, the frame itself left sharp.
;
; Sampler s0: the frame (1024 x 768, filtered linearly). Input t0: its texture coordinate.
; Sixteen taps on two rings (3 and 7 pixels, the outer one turned by 22.5 degrees) sit
; between texels, so each one averages four. Every tap passes only what exceeds the threshold
; (c9); the sum, weighted 1 for the inner and 0.6 for the outer ring, is added to the
; unblurred frame. Alpha is 1.
; Tap constants hold two offsets each: (a.x, a.y, b.y, b.x); .wzyx brings b into x and y.
ps_2_0
def c1, 0.00292969, 0, 0.003488, 0.00631558
def c2, 0.0020716, 0.00276214, 0.00842078, 0.002616
def c3, 0, 0.00390625, 0.00842078, -0.002616
def c4, -0.0020716, 0.00276214, 0.003488, -0.00631558
def c5, -0.00292969, 0, -0.003488, -0.00631558
def c6, -0.0020716, -0.00276214, -0.00842078, -0.002616
def c7, 0, -0.00390625, -0.00842078, 0.002616
def c8, 0.0020716, -0.00276214, -0.003488, 0.00631558
def c9, 0.62, 0.62, 0.62, 1
def c10, 0.6, 0.22, 0, 1      ; outer ring weight; strength / total weight; 0; 1
dcl t0.xy
dcl_2d s0
texld r11, t0, s0

; inner ring
add r0, t0, c1
add r1, t0, c2
add r2, t0, c3
add r3, t0, c4
add r4, t0, c5
add r5, t0, c6
add r6, t0, c7
add r7, t0, c8
texld r0, r0, s0
texld r1, r1, s0
texld r2, r2, s0
texld r3, r3, s0
texld r4, r4, s0
texld r5, r5, s0
texld r6, r6, s0
texld r7, r7, s0
add_sat r8, r0, -c9
add_sat r0, r1, -c9
add r8, r8, r0
add_sat r0, r2, -c9
add r8, r8, r0
add_sat r0, r3, -c9
add r8, r8, r0
add_sat r0, r4, -c9
add r8, r8, r0
add_sat r0, r5, -c9
add r8, r8, r0
add_sat r0, r6, -c9
add r8, r8, r0
add_sat r0, r7, -c9
add r8, r8, r0

; outer ring
add r0, t0, c1.wzyx
add r1, t0, c2.wzyx
add r2, t0, c3.wzyx
add r3, t0, c4.wzyx
add r4, t0, c5.wzyx
add r5, t0, c6.wzyx
add r6, t0, c7.wzyx
add r7, t0, c8.wzyx
texld r0, r0, s0
texld r1, r1, s0
texld r2, r2, s0
texld r3, r3, s0
texld r4, r4, s0
texld r5, r5, s0
texld r6, r6, s0
texld r7, r7, s0
add_sat r9, r0, -c9
add_sat r0, r1, -c9
add r9, r9, r0
add_sat r0, r2, -c9
add r9, r9, r0
add_sat r0, r3, -c9
add r9, r9, r0
add_sat r0, r4, -c9
add r9, r9, r0
add_sat r0, r5, -c9
add r9, r9, r0
add_sat r0, r6, -c9
add r9, r9, r0
add_sat r0, r7, -c9
add r9, r9, r0

mad r8, r9, c10.x, r8
mad r11.xyz, r8, c10.y, r11
mov r11.w, c10.w
mov oC0, r11
