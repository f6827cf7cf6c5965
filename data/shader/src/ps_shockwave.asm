; ps_shockwave: a ring of refraction running out from an explosion.
;
; Sampler s0: the (bloomed) frame. Input t0: its texture coordinate.
; c0 = (centre x, centre y, age): the centre in 0..1 of the screen, the age in seconds (0 to
; 0.2); c0.w is not read.
; The ring's radius grows 4 screen heights per second; across its width (0.07) the image is
; pushed outwards ahead of the ring and pulled in behind it, by up to 0.03, red and blue a
; little more and less than green so the edge splits into colour; the crest brightens a little.
; Everything fades out as the age nears 0.2 s. Alpha is 1.
ps_2_0
def c1, 1.33333333, 1, 0, 0    ; x scale so the ring is round on a 4:3 screen
def c2, 4, 14.2857143, 5, 0.03 ; growth per second; 1 / width; fade per second; strength
def c3, 1, 0.000001, 0.1, 0   ; 1; guard against the centre's zero distance; crest light
def c4, 0.75, 1, 0, 0          ; back to texture units
def c5, 1.15, 0.85, 0, 0       ; red and blue displacement relative to green
dcl t0.xy
dcl_2d s0
mov r1, c1.z                    ; zero: c0.w is undefined and must not reach any result
add r0.xy, t0, -c0
mul r1.xy, r0, c1
dp3 r2.x, r1, r1
add r2.x, r2.x, c3.y
rsq r2.y, r2.x                  ; 1 / distance
rcp r2.z, r2.y                  ; distance
mad r3.x, -c0.z, c2.x, r2.z     ; distance - radius
mul r3.y, r3.x, c2.y            ; f: -1..1 across the ring
mul r3.z, r3.y, r3.y
add_sat r3.z, c3.x, -r3.z
mul r3.z, r3.z, r3.z            ; (1 - f^2)^2, zero outside the ring
mul r3.w, r3.y, r3.z            ; signed profile
mad_sat r4.x, -c0.z, c2.z, c3.x ; fade
mul r3.w, r3.w, r4.x
mul r3.z, r3.z, r4.x
mul r3.w, r3.w, -c2.w           ; ahead of the ring (f < 0) look further out
mul r5, r1, r2.y                ; unit direction
mul r5, r5, r3.w
mul r5, r5, c4
add r6, t0, r5
mad r7, r5, c5.x, t0
mad r8, r5, c5.y, t0
texld r6, r6, s0
texld r7, r7, s0
texld r8, r8, s0
mov r6.x, r7.x
mov r6.z, r8.z
mad r6.xyz, r3.z, c3.z, r6
mov r6.w, c3.x
mov oC0, r6
