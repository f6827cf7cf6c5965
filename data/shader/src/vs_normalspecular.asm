; vs_normalspecular: sprite vertex shader for per-pixel lighting.
;
; Inputs (the batch vertex): v0 position in pixels, v1 normal, v2 colour, v3 texture coordinate,
; v4 tangent (direction of growing u on screen), v5 binormal (direction of growing v).
; Constants:  c0-c3  projection matrix rows (clip = x*c0 + y*c1 + z*c2 + w*c3)
;             c4     ship light: (ship x - 512, 0, 1); placed at that x, level with the screen
;                    centre, c4.z * 260 pixels in front of the sprites
;             c5, c6 bullet lights: (x - 512, y - 384, size); a light at exactly (0, 0) is an
;                    idle slot and lights nothing; radius = size * 1600 pixels
; Outputs:    oT0 texture coordinate, oD0 vertex colour,
;             oT1 ship light direction in the sprite's tangent frame (unit), oT2 its half vector,
;             oT3, oT4 bullet light vectors in the tangent frame (unnormalised, in pixels) with
;             w = 1 / radius^2 (1e6 for an idle slot, which leaves it no reach).
; Tangent frame: x along the tangent, y along the binormal, z out of the screen towards the
; viewer, the convention of the game's normal maps.
vs_2_0
def c10, 512, 384, 0, 1        ; screen centre; 0; 1
def c11, 1, 1, 260, 0          ; ship light position scale
def c12, 0, 0, 48, 1600        ; bullet light height; size to radius
def c13, 0, 0, 1, 0            ; towards the viewer
def c14, 1000000, 0, 0, 0      ; 1 / radius^2 of an idle slot: no pixel is within its reach
dcl_position v0
dcl_normal v1
dcl_color v2
dcl_texcoord v3
dcl_tangent v4
dcl_binormal v5

; position through the projection rows
mul r0, v0.x, c0
mad r0, v0.y, c1, r0
mad r0, v0.z, c2, r0
mad oPos, v0.w, c3, r0
mov oT0, v3
mov oD0, v2

; the vertex relative to the screen centre (z = 0)
add r1.xy, v0, -c10
mov r1.zw, c10.z

; ship light
mul r2, c4, c11
add r2, r2, -r1
dp3 r3.x, r2, v4
dp3 r3.y, r2, v5
mov r3.z, r2.z
mov r3.w, c10.z
nrm r4, r3
mov oT1, r4
add r5, r4, c13
nrm r6, r5
mov oT2, r6

; bullet light in c5
add r2.xy, c5, -r1
mov r2.z, c12.z
dp3 r3.x, r2, v4
dp3 r3.y, r2, v5
mov r3.z, r2.z
mul r7.x, c5.z, c12.w
mul r7.x, r7.x, r7.x
max r7.x, r7.x, c10.w
rcp r7.y, r7.x
mul r8.xy, c5, c5
add r8.x, r8.x, r8.y
slt r8.x, c10.z, r8.x          ; 1 when the light is away from (0, 0)
lrp r3.w, r8.x, r7.y, c14.x
mov oT3, r3

; bullet light in c6
add r2.xy, c6, -r1
mov r2.z, c12.z
dp3 r3.x, r2, v4
dp3 r3.y, r2, v5
mov r3.z, r2.z
mul r7.x, c6.z, c12.w
mul r7.x, r7.x, r7.x
max r7.x, r7.x, c10.w
rcp r7.y, r7.x
mul r8.xy, c6, c6
add r8.x, r8.x, r8.y
slt r8.x, c10.z, r8.x
lrp r3.w, r8.x, r7.y, c14.x
mov oT4, r3
