| HoldAudio PROGRAM ARGUMENTS: holds Paula's channels 0 and 1 (from
| audio.device, at the highest precedence) while it runs PROGRAM, from the
| current directory, with the rest of its line as the program's argument
| line, as the Shell would. For the player's test of channels another program
| holds; assembled as TarvPlay is.

	.include "guest.i"

	| exec.library
	.set	FindTask, -294
	.set	CloseLibrary, -414
	.set	OpenDevice, -444
	.set	CloseDevice, -450
	.set	OpenLibrary, -552
	| struct IOAudio and the process's port
	.set	LN_PRI, 9
	.set	MN_REPLYPORT, 14
	.set	IOA_DATA, 34
	.set	IOA_LENGTH, 38
	.set	IOA_SIZE, 68
	.set	ADALLOC_MAXPREC, 127
	.set	pr_MsgPort, 92
	.set	RETURN_FAIL, 20

	.struct	0
V_dos:		.space	4
V_seg:		.space	4
V_status:	.space	4
V_rest:		.space	4		| the program's argument line and its length
V_restlen:	.space	4
V_audio:	.space	IOA_SIZE
	.balign	2
V_argbuf:	.space	ARGBUF_BYTES
V_END:

	guest_start
	move.l	#RETURN_FAIL,V_status(a5)
	copy_argument_line			| its end kept for the program
	bsr	split_line
	move.l	4.w,a6
	lea	dosname(pc),a1
	moveq	#33,d0
	jsr	OpenLibrary(a6)
	move.l	d0,V_dos(a5)
	sub.l	a1,a1
	jsr	FindTask(a6)
	move.l	d0,a0
	lea	V_audio(a5),a1
	lea	pr_MsgPort(a0),a0
	move.l	a0,MN_REPLYPORT(a1)
	move.b	#ADALLOC_MAXPREC,LN_PRI(a1)
	lea	channels(pc),a0
	move.l	a0,IOA_DATA(a1)
	move.l	#1,IOA_LENGTH(a1)
	lea	audioname(pc),a0
	moveq	#0,d0
	moveq	#0,d1
	jsr	OpenDevice(a6)
	tst.b	d0
	bne.s	.done
	bsr	run_program
	move.l	4.w,a6
	lea	V_audio(a5),a1
	jsr	CloseDevice(a6)
.done:
	move.l	4.w,a6
	move.l	V_dos(a5),a1
	jsr	CloseLibrary(a6)
	move.l	V_status(a5),d0
	rts

dosname:	.asciz	"dos.library"
audioname:	.asciz	"audio.device"
channels:	.byte	3
	.balign	2

	guest_runner
	guest_end
