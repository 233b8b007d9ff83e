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

| Two routines for a guest that runs a program, as the Shell would: its
| variables hold V_dos (open), V_seg, V_status, V_rest, V_restlen and V_argbuf.
	.macro	guest_runner
| The first word of V_argbuf ended by a 0 byte (the program's name), the rest
| of the line (d0 bytes kept) in V_rest and V_restlen.
split_line:
	lea	V_argbuf(a5),a0
.split_name:
	cmp.b	#' ',(a0)+
	bhi.s	.split_name
	clr.b	-1(a0)
	move.l	a0,V_rest(a5)
	lea	V_argbuf(a5),a1
	sub.l	a1,a0
	sub.l	a0,d0
	bcc.s	.split_length
	moveq	#0,d0
.split_length:
	move.l	d0,V_restlen(a5)
	rts

| Loads the program from the current directory and calls its first hunk with
| the rest of the line; its return code in V_status.
run_program:
	move.l	V_dos(a5),a6
	lea	V_argbuf(a5),a0
	move.l	a0,d1
	jsr	-150(a6)			| LoadSeg
	move.l	d0,V_seg(a5)
	beq.s	.run_none
	lsl.l	#2,d0				| the first hunk's code, past its link
	move.l	d0,a1
	move.l	V_rest(a5),a0
	move.l	V_restlen(a5),d0
	movem.l	d2-d7/a2-a6,-(sp)
	jsr	4(a1)
	movem.l	(sp)+,d2-d7/a2-a6
	move.l	d0,V_status(a5)
	move.l	V_seg(a5),d1
	jsr	-156(a6)			| UnLoadSeg
.run_none:
	rts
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
