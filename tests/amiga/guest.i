| What the tests' guest programs share: the hunk file around their code, and
| the argument line copied into their V_argbuf (ARGBUF_BYTES long).

	.set	ARGBUF_BYTES, 256

| The hunk header and the one code hunk, which the code follows; a5 = vars.
	.macro	guest_start
	.text
	.long	0x3F3, 0, 1, 0, 0
	.long	(code_end - code_start) / 4
	.long	0x3E9, (code_end - code_start) / 4
code_start:
	lea	vars(pc),a5
	.endm

| The Shell's argument line (a0, d0 bytes) into V_argbuf, ended by a 0 byte;
| d0 = the bytes kept.
	.macro	copy_argument_line
	lea	V_argbuf(a5),a1
	cmp.l	#ARGBUF_BYTES-1,d0
	bcs.s	.copy_\@
	move.l	#ARGBUF_BYTES-1,d0
.copy_\@:
	move.l	d0,d1
	bra.s	.copy_next_\@
.copy_byte_\@:
	move.b	(a0)+,(a1)+
.copy_next_\@:
	dbf	d1,.copy_byte_\@
	clr.b	(a1)
	.endm

| The variables, and the hunk's end.
	.macro	guest_end
	.balign	4
vars:
	.space	V_END
	.balign	4
code_end:
	.long	0x3F2
	.endm
