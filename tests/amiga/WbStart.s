| WbStart TOOL PROJECT [...]: starts the program TOOL (from the current
| directory) as Workbench does, with the file PROJECT: a process of its own
| and a start-up message, whose arguments are locks on their folders and their
| names; what follows PROJECT is not passed on. Once the message comes back it says so on the serial port
| and ends the emulator (UAE's trap). For the player's test of its Workbench
| start-up; assembled as TarvPlay is.

	.include "guest.i"

	.set	CUSTOM, 0xDFF000
	.set	SERDATR, 0x018
	.set	SERDAT, 0x030
	.set	SERPER, 0x032
	.set	SERDATRB_TBE, 5
	.set	SERDATRB_TSRE, 4
	.set	SERDAT_STOP, 0x100
	.set	SERIAL_115200, 30
	.set	EMULATOR_TRAP, 0xF0FF60
	.set	EMULATOR_EXIT, 13

	| exec.library
	.set	FindTask, -294
	.set	PutMsg, -366
	.set	GetMsg, -372
	.set	WaitPort, -384
	.set	CloseLibrary, -414
	.set	OpenLibrary, -552
	| dos.library
	.set	Lock, -84
	.set	UnLock, -90
	.set	CreateProc, -138
	.set	LoadSeg, -150
	.set	UnLoadSeg, -156
	.set	ParentDir, -210
	.set	ACCESS_READ, -2
	| the message
	.set	NT_MESSAGE, 5
	.set	LN_TYPE, 8
	.set	MN_REPLYPORT, 14
	.set	MN_LENGTH, 18
	.set	sm_Process, 20
	.set	sm_Segment, 24
	.set	sm_NumArgs, 28
	.set	sm_ArgList, 36
	.set	sm_SIZE, 40
	.set	wa_Lock, 0
	.set	wa_Name, 4
	.set	pr_MsgPort, 92
	.set	STACK_BYTES, 8192

	.struct	0
V_dos:		.space	4
V_seg:		.space	4
V_toollock:	.space	4
V_filmlock:	.space	4
V_tool:		.space	4
V_path:		.space	4
V_name:		.space	4
V_message:	.space	sm_SIZE
V_args:		.space	16		| two struct WBArg
V_argbuf:	.space	ARGBUF_BYTES
V_END:

	guest_start
	copy_argument_line			| its first two words
	lea	V_argbuf(a5),a0
	bsr	next_word
	move.l	a1,V_tool(a5)
	bsr	next_word
	move.l	a1,V_path(a5)
	move.l	a1,V_name(a5)			| the name: after the last colon or slash
.name_char:
	move.b	(a1)+,d0
	beq.s	.name_found
	cmp.b	#':',d0
	beq.s	.name_from
	cmp.b	#'/',d0
	bne.s	.name_char
.name_from:
	move.l	a1,V_name(a5)
	bra.s	.name_char
.name_found:
	move.l	4.w,a6
	lea	dosname(pc),a1
	moveq	#33,d0
	jsr	OpenLibrary(a6)
	move.l	d0,V_dos(a5)
	move.l	d0,a6
	move.l	V_path(a5),d1			| the project's folder
	moveq	#ACCESS_READ,d2
	jsr	Lock(a6)
	move.l	d0,d7
	move.l	d0,d1
	jsr	ParentDir(a6)
	move.l	d0,V_filmlock(a5)
	move.l	d7,d1
	jsr	UnLock(a6)
	lea	here(pc),a0
	move.l	a0,d1
	moveq	#ACCESS_READ,d2
	jsr	Lock(a6)
	move.l	d0,V_toollock(a5)
	move.l	V_tool(a5),d1
	jsr	LoadSeg(a6)
	move.l	d0,V_seg(a5)
	move.l	V_tool(a5),d1
	moveq	#0,d2
	move.l	V_seg(a5),d3
	move.l	#STACK_BYTES,d4
	jsr	CreateProc(a6)
	move.l	d0,d7				| the process's message port
	move.l	4.w,a6
	sub.l	a1,a1
	jsr	FindTask(a6)
	move.l	d0,a4
	lea	V_args(a5),a0
	move.l	V_toollock(a5),wa_Lock(a0)
	move.l	V_tool(a5),wa_Name(a0)
	move.l	V_filmlock(a5),8+wa_Lock(a0)
	move.l	V_name(a5),8+wa_Name(a0)
	lea	V_message(a5),a1
	move.b	#NT_MESSAGE,LN_TYPE(a1)
	lea	pr_MsgPort(a4),a2
	move.l	a2,MN_REPLYPORT(a1)
	move.w	#sm_SIZE,MN_LENGTH(a1)
	move.l	d7,sm_Process(a1)
	move.l	V_seg(a5),sm_Segment(a1)
	move.l	#2,sm_NumArgs(a1)
	move.l	a0,sm_ArgList(a1)
	move.l	d7,a0
	jsr	PutMsg(a6)
	lea	pr_MsgPort(a4),a0
	jsr	WaitPort(a6)
	lea	pr_MsgPort(a4),a0
	jsr	GetMsg(a6)
	move.l	V_dos(a5),a6
	move.l	V_seg(a5),d1
	jsr	UnLoadSeg(a6)
	move.l	V_filmlock(a5),d1
	jsr	UnLock(a6)
	move.l	V_toollock(a5),d1
	jsr	UnLock(a6)
	lea	CUSTOM,a1
	move.w	#SERIAL_115200,SERPER(a1)
	lea	msg_back(pc),a0
.say:
	moveq	#0,d1
	move.b	(a0)+,d1
	beq.s	.said
.wait:
	btst	#SERDATRB_TBE,SERDATR(a1)
	beq.s	.wait
	or.w	#SERDAT_STOP,d1
	move.w	d1,SERDAT(a1)
	bra.s	.say
.said:
	btst	#SERDATRB_TSRE,SERDATR(a1)
	beq.s	.said
	move.l	#EMULATOR_EXIT,-(sp)
	jsr	EMULATOR_TRAP
	addq.l	#4,sp
	moveq	#0,d0
	rts

| The next word from a0 on: a1 = its start, ended by a 0 byte; a0 after it.
next_word:
.skip:
	cmp.b	#' ',(a0)
	bhi.s	.start
	tst.b	(a0)
	beq.s	.start
	addq.l	#1,a0
	bra.s	.skip
.start:
	move.l	a0,a1
.char:
	cmp.b	#' ',(a0)
	bls.s	.end
	addq.l	#1,a0
	bra.s	.char
.end:
	tst.b	(a0)
	beq.s	.last
	clr.b	(a0)+
.last:
	rts

dosname:	.asciz	"dos.library"
here:		.asciz	""
msg_back:	.asciz	"WbStart: the start-up message came back\n"

	guest_end
