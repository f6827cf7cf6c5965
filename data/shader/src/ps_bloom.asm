; ps_bloom: soft glow around the bright parts of the frame, the frame itself left sharp.
;
; Sampler s0: the frame (1024 x 768, filtered linearly). Input t0: its texture coordinate.
; Eight taps: four diagonal ones 2.5 pixels out and four on the axes 6.5 pixels out. Each
; sits between texels, so the linear filter averages four texels per tap and eight fetches
; cover a wide, soft halo; a software rasteriser pays per fetch, so fewer taps keep the pass
; cheap. Every tap passes only what exceeds the threshold (c9); the sum, weighted 1 for the
; inner and 0.6 for the outer taps, is added to the unblurred frame. Alpha is 1.
ps_2_0
def c1, 0.00244141, 0.00325521, 0, 0
def c2, -0.00244141, 0.00325521, 0, 0
def c3, 0.00244141, -0.00325521, 0, 0
def c4, -0.00244141, -0.00325521, 0, 0
def c5, 0.00634766, 0.00000000, 0, 0
def c6, -0.00634766, 0.00000000, 0, 0
def c7, 0.00000000, 0.00846354, 0, 0
def c8, 0.00000000, -0.00846354, 0, 0
def c9, 0.62, 0.62, 0.62, 1
def c10, 0.6, 0.44, 0, 1      ; outer weight; strength / total weight; 0; 1
dcl t0.xy
dcl_2d s0
texld r11, t0, s0

; inner taps
add r0, t0, c1
add r1, t0, c2
add r2, t0, c3
add r3, t0, c4
texld r0, r0, s0
texld r1, r1, s0
texld r2, r2, s0
texld r3, r3, s0
add_sat r8, r0, -c9
add_sat r1, r1, -c9
add r8, r8, r1
add_sat r2, r2, -c9
add r8, r8, r2
add_sat r3, r3, -c9
add r8, r8, r3

; outer taps
add r0, t0, c5
add r1, t0, c6
add r2, t0, c7
add r3, t0, c8
texld r0, r0, s0
texld r1, r1, s0
texld r2, r2, s0
texld r3, r3, s0
add_sat r9, r0, -c9
add_sat r1, r1, -c9
add r9, r9, r1
add_sat r2, r2, -c9
add r9, r9, r2
add_sat r3, r3, -c9
add r9, r9, r3

mad r8, r9, c10.x, r8
mad r11.xyz, r8, c10.y, r11
mov r11.w, c10.w
mov oC0, r11
