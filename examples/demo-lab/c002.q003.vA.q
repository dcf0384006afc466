<div class="question">3. Какой источник имеет более узкий спектр излучения?</div>
<div class="answers">
<label><input type="radio" name="q3" value="a"> светоизлучающий диод</label><br>
<label><input type="radio" name="q3" value="b"> лазерный диод</label>
</div>
<!--END-->
q3=b
