; ps_normalspecular: per-pixel diffuse and specular lighting of the sprites.
;
; Samplers: s0 colour image, s1 normal map (normal * 0.5 + 0.5 in the tangent frame),
;           s2 specular map (its rgb scales the highlights).
; Inputs:   t0 texture coordinate, v0 vertex colour, t1 ship light direction, t2 its half
;           vector, t3 / t4 bullet light vectors with w = 1 / radius^2 (see vs_normalspecular).
; Result:   colour * (ambient + ship light + bullet lights) + specular; alpha = colour alpha *
;           vertex alpha. The bullet lights fall off smoothly to nothing at their radius.
ps_2_0
def c10, 2, -1, 0, 1
def c11, 0, 0, 1, 0            ; towards the viewer
def c12, 28, 0.38, 1.4, 0      ; shininess, ambient, specular strength
def c13, 0.85, 0.82, 0.78, 0   ; ship light colour
def c14, 1.1, 0.95, 0.6, 0     ; bullet light colour (the flash of the shot)
dcl t0.xy
dcl t1
dcl t2
dcl t3
dcl t4
dcl v0
dcl_2d s0
dcl_2d s1
dcl_2d s2
texld r0, t0, s0
texld r1, t0, s1
texld r2, t0, s2
mad r1.xyz, r1, c10.x, c10.y
nrm r3, r1                     ; surface normal

; ship light: r4.x = N.L, r8.x = N.H
dp3_sat r4.x, r3, t1
nrm r5, t2
dp3_sat r8.x, r3, r5

; bullet light 0: r4.z = N.L, r8.z = N.H, r6.z = attenuation
nrm r5, t3
dp3_sat r4.z, r3, r5
add r7, r5, c11
nrm r9, r7
dp3_sat r8.z, r3, r9
dp3 r6.z, t3, t3
mad_sat r6.z, -r6.z, t3.w, c10.w
mul r6.z, r6.z, r6.z

; bullet light 1: r4.w, r8.w, r6.w
nrm r5, t4
dp3_sat r4.w, r3, r5
add r7, r5, c11
nrm r9, r7
dp3_sat r8.w, r3, r9
dp3 r6.w, t4, t4
mad_sat r6.w, -r6.w, t4.w, c10.w
mul r6.w, r6.w, r6.w

; highlights
pow r8.x, r8.x, c12.x
pow r8.z, r8.z, c12.x
pow r8.w, r8.w, c12.x
mul r4.zw, r4, r6
mul r8.zw, r8, r6

; light = ambient + ship * N.L + bullets * N.L
mad r10, r4.x, c13, c12.y
add r9.x, r4.z, r4.w
mad r10, r9.x, c14, r10
; specular = (ship * spec + bullets * spec) * map * strength
add r9.y, r8.z, r8.w
mul r11, r9.y, c14
mad r11, r8.x, c13, r11
mul r11, r11, r2
mul r11, r11, c12.z

mul r0, r0, v0
mul r11, r11, r0.w             ; no highlight where the sprite is transparent
mad r0.xyz, r0, r10, r11
mov oC0, r0
